/*
 * Builds small defect maps and line flags by hand, writes reports from them and compares the
 * resulting text files in full. The fixture's input starts with the empty 30 x 20 map and a base
 * name in a temporary folder; each test changes what it needs before calling WriteDefectReport.
 * The base name gets the endings .txt for the statistics, .xy for the coordinates and .add for
 * what is new since the previous map.
 */
#include "defect/defect_report.h"

#include <gmock/gmock.h>

#include <vector>

#include "support/fake_system.h"
#include "support/temp_folder.h"

namespace fpdcalib::test {
namespace {

using testing::ElementsAre;

// Gives one byte per line, 0 or kMarked. The listed indices must be below count, as they are not
// checked.
std::vector<uint8_t> Flags(int count, std::initializer_list<int> flagged) {
  std::vector<uint8_t> flags(count);
  for (const int line : flagged) flags[line] = kMarked;
  return flags;
}

class DefectReport : public testing::Test {
 protected:
  std::string Read(std::wstring_view name) const {
    std::string text = folder.Read(name);
    // Reports end their lines with a carriage return and a line feed. The returned text has the
    // line feed only, so the expected strings stay readable.
    EXPECT_EQ(std::ranges::count(text, '\r'), std::ranges::count(text, '\n'));
    std::erase(text, '\r');
    return text;
  }

  TempFolder folder;
  Map map{{30, 20}};
  // Must stay below folder and map, because members are initialised in the order of declaration
  // and this one uses both.
  DefectReportInput input{.current = {map}, .baseName = folder.Path(L"report")};
};

TEST_F(DefectReport, ClassifiesPointsAndLines) {
  FillPixels(map.View().Sub({0, 0, 3, 3}), kMarked);
  FillPixels(map.View().Sub({10, 7, 10, 8}), kMarked);  // One on a line, which is no neighbour.
  map(15, 29) = kMarked;                                // In the border.
  const auto rows = Flags(20, {5, 6, 7, 10, 19});
  const auto upper = Flags(30, {20, 21});
  const auto lower = Flags(30, {14, 23, 24, 25, 26});
  input.current = {map, rows, upper, lower};
  // The right margin of 1 takes out column 29; the negative margins count as 0.
  input.border = {-5, -5, 1, 0};
  ASSERT_TRUE(WriteDefectReport(input));
  EXPECT_THAT(folder.List(), ElementsAre("report.txt"));
  // The class of a pixel is its number of marked neighbours. In the 4 x 4 block the 4 corners have
  // 3, the 8 other outer pixels 5 and the 4 inner ones 8; the pixel (8, 10) has none. Among
  // themselves the inner four have 3 each, which gives the second table. Gaps are differences of
  // line numbers, 10 - 7 = 3 and 23 - 14 = 9; upper columns are not measured against lower ones.
  EXPECT_EQ(Read(L"report.txt"),
            "Full Class0:\t1\nFull Class1:\t0\nFull Class2:\t0\nFull Class3:\t4\nFull Class4:\t0\n"
            "Full Class5:\t8\nFull Class6:\t0\nFull Class7:\t0\nFull Class8:\t4\n"
            "Meta7+8 Class1:\t0\nMeta7+8 Class2:\t0\nMeta7+8 Class3:\t4\nMeta7+8 Class4:\t0\n"
            "Meta7+8 Class5:\t0\nMeta7+8 Class6:\t0\nMeta7+8 Class7:\t0\nMeta7+8 Class8:\t0\n"
            "Single Horizontal Defect Lines:\t2\n"
            "Single Vertical Defect Lines:\t1\n"
            "Double Horizontal Defect Lines:\t0\n"
            "Double Vertical Defect Lines:\t1\n"
            "Triple Horizontal or Vertical Defect Lines:\t2\n"
            "Min Gap Between Horizontal Defect Lines/Line Pairs:\t3\n"
            "Min Gap Between Vertical Defect Lines/Line Pairs:\t9\n");
}

TEST_F(DefectReport, ListsAllDefectsAndThoseThatAreNew) {
  // The pixel (15, 9) lies on the flagged column 9, so it is listed with the column and not as a
  // point.
  map(1, 2) = map(3, 4) = map(15, 8) = map(15, 9) = kMarked;
  const auto rows = Flags(20, {6, 7});
  const auto columns = Flags(30, {9});
  Map oldMap({30, 20});
  oldMap(1, 2) = oldMap(15, 8) = kMarked;
  const auto oldRows = Flags(20, {6});
  const auto oldUpper = Flags(30, {3});
  const auto oldLower = Flags(30, {8});  // So (15, 8) was no point.
  input.current = {map, rows, columns};
  input.previous = {oldMap, oldRows, oldUpper, oldLower};
  input.detailCoordinates = true;
  ASSERT_TRUE(WriteDefectReport(input));
  EXPECT_EQ(Read(L"report.xy"),
            "Count of defect points in format 'row_id,column_id': 3\n1,2\n3,4\n15,8\n"
            "Count of defect rows in format 'row_id': 2\n6\n7\n"
            "Count of defect columns in format 'column_id': 1\n9\n");
  EXPECT_EQ(Read(L"report.add"),
            "Count of additional defect points in format 'row_id,column_id': 2\n3,4\n15,8\n"
            "Count of additional defect rows in format 'row_id': 1\n7\n"
            "Count of additional defect columns(top) in format 'column_id': 1\n9\n"
            "Count of additional defect columns(bottom) in format 'column_id': 0\n");

  // A previous map of another size is not compared, so nothing counts as new. Without lower
  // columns in either input the list of columns is not split.
  const Map otherSize({3, 2});
  input.previous = {otherSize, std::span(oldRows).first(2), std::span(oldUpper).first(3)};
  ASSERT_TRUE(WriteDefectReport(input));
  EXPECT_EQ(Read(L"report.add"),
            "Count of additional defect points in format 'row_id,column_id': 0\n"
            "Count of additional defect rows in format 'row_id': 0\n"
            "Count of additional defect columns in format 'column_id': 0\n");
}

TEST_F(DefectReport, ReportsWhatItCannotWrite) {
  input.detailCoordinates = true;
  FakeSystem system;
  system.FillDisk(L".add");
  EXPECT_FALSE(WriteDefectReport(input));
  // Brings the base name to 260 characters. It must be shorter than that beforehand, since the
  // subtraction is unsigned.
  input.baseName += std::wstring(260 - input.baseName.size(), L'x');
  EXPECT_FALSE(WriteDefectReport(input));
  EXPECT_FALSE(WriteDefectReport({.baseName = folder.Path(L"empty")}));
  // What was written before the .add file failed stays in the folder; the two later calls add
  // nothing.
  EXPECT_THAT(folder.List(), ElementsAre("report.txt", "report.xy"));
}

}  // namespace
}  // namespace fpdcalib::test
