// The record of the finder: its keys, its set-up and its grid parts.

#include <gmock/gmock.h>

#include <climits>

#include "defect/simulated_series.h"

namespace fpdcalib::test {
namespace {

using testing::ElementsAre;

// The 1x1 panel is only a carrier: nothing is exposed, and Configure passes the keys through a
// real calib.ini. Defaults are set before the keys are read, so a field that no key names shows
// its default.
DefectFindConfig RecordFrom(const std::string& keys) {
  SimulatedSeries series({1, 1}, 1, 2);
  series.Configure(keys);
  return series.record;
}

// A key ending in 2 belongs to the second pass. Grid lengths fall back to the first pass one side
// at a time: X2=70 replaces 100 while the height stays 50. Dummy lines do not, so the first pass's
// top line of 2 is absent from the second.
TEST(FindConfig, SecondPassInheritsTheGridButNotTheDummyLines) {
  const DefectFindConfig record = RecordFrom(
      "Cfg_GridLength=100\nCfg_GridLengthY=50\nCfg_GridLengthX2=70\nCfg_GridMinLength=9\n"
      "Cfg_GridEdgeL=5\nCfg_GridEdgeT2=-3\nCfg_GridEdgeR2=-3\n"
      "Cfg_DummyLineTop=2\nCfg_DummyLineLeft2=-3\nCfg_DummyLineRight2=6\n");
  const auto& [first, second, weakCut6] = record.layouts;
  EXPECT_EQ(first.gridLength, (Size{100, 50}));
  EXPECT_EQ(second.gridLength, (Size{70, 50}));
  EXPECT_EQ(weakCut6.gridLength, (Size{64, 64}));
  EXPECT_EQ(record.gridMinLength, (Size{9, 9}));
  // Margins run left, top, right, bottom. The same -3 is kept as a top edge but gives 0 as a right
  // edge; the left edge of 5 comes from the first pass.
  EXPECT_EQ(second.gridEdge, (Margins{5, -3, 0, 0}));
  EXPECT_EQ(first.dummyLine, (Margins{0, 2, 0, 0}));
  EXPECT_EQ(second.dummyLine, (Margins{0, 0, 6, 0}));
}

TEST(FindConfig, ThresholdsArePerPassAndTheLineKeysNeedMethod8) {
  const std::string keys =
      "Cfg_StdHardCut1Max2=7\nCfg_StdWeakCut9Trim2=1.5\nCfg_StdWeakCut3EdgeMin=2\n"
      "Cfg_StdWeakCut4D2=0.25\nCfg_StdWeakCut4S2=40\n";
  const DefectFindConfig record = RecordFrom(keys);
  EXPECT_THAT(record.hardCutMax, ElementsAre(65000, 7));
  EXPECT_EQ(record.GetWeakCut(9, 1).trim, 1.5F);
  EXPECT_EQ(record.GetWeakCut(3, 0).edgeMin, 2);
  EXPECT_EQ(record.GetWeakCut(3, 1).edgeMin, 15);
  // D2 and S2 are in the file here as well, yet the limit stays 6; with Cfg_FindMethod=8 they
  // become the limit 0.25 and the segment length 40.
  EXPECT_EQ(record.GetWeakCut(4, 1).max, 6);

  const DefectFindConfig method8 = RecordFrom(keys + "Cfg_FindMethod=8\n");
  EXPECT_EQ(method8.GetWeakCut(4, 1).max, 0.25F);
  EXPECT_EQ(method8.segmentLength, 40);
}

TEST(FinderSetup, SeamColumns) {
  // The fourth number is the column at which the frame starts, the fifth its width. Width 2253
  // still holds seam 2252, width 2252 does not. With start 751, seam 1501 lands on 1501 - 751 =
  // 750, seam 750 falls before the frame, and 2252 - 751 = 1501 lies beyond width 800.
  const struct {
    TileSeamInput input;
    std::vector<int> columns;
  } cases[] = {
      {{87, false, false, 0, 2253}, {750, 1501, 2252}},
      {{87, false, false, 0, 2252}, {750, 1501}},
      {{97, false, false, 751, 800}, {750}},
      {{97, false, true, 0, 2253}, {}},
      {{125, true, true, 1000, 513}, {512}},
      {{125, true, false, 1513, 2000}, {}},
      {{104, true, false, 0, 800}, {750}},
      {{48, false, false, 0, 2253}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(GetTileSeamColumns(c.input).columns, c.columns);
}

TEST(FinderSetup, MapsMarginsAndKeyAreaIntoTheReducedBinnedFrame) {
  SimulatedSeries series({100, 80}, 3, 5);
  // Halves each margin and rounds up, so 3 becomes 2 while 8 becomes 4.
  series.run.effectiveMargins = [](const Margins& m) {
    return Margins{(m.left + 1) / 2, (m.top + 1) / 2, (m.right + 1) / 2, (m.bottom + 1) / 2};
  };
  series.run.dropped.columns = {10, 20};
  series.config.dummyRect = {3, 0, 0, 0};
  series.config.effectiveMargins = {2, 0, 0, 0};
  series.config.Cfg_EnableFullField = true;
  const std::string keys = "Cfg_DummyLineLeft=1\nCfg_DummyLineTop=3\nCfg_WeakCut6DummyLeft=9\n";
  const DefectFindConfig& record = series.record;

  series.Configure(keys);
  EXPECT_FALSE(record.fullField);
  EXPECT_EQ(record.keyArea, (Rect{0, 0, 97, 79}));
  EXPECT_THAT(std::span(record.framesPerDose).first(3), ElementsAre(1, 1, 5));
  EXPECT_EQ(record.TestMargins(kFirstPassLayout), (Margins{2, 2, 0, 0}));
  EXPECT_EQ(record.TestMargins(kWeakCut6Layout), (Margins{6, 1, 2, 1}));

  series.run.productId = 62;
  series.Configure(keys);
  EXPECT_EQ(record.TestMargins(kWeakCut6Layout), (Margins{4, 1, 2, 1}));
  // The product id is still 62, so the 7 below belongs to both settings together, not to darkFirst
  // alone.
  series.run.darkFirst = true;
  series.Configure(keys);
  EXPECT_EQ(record.TestMargins(kWeakCut6Layout), (Margins{7, 1, 2, 1}));

  // Only a panel without dummy lines is full-field; its edges are mapped like the other lines.
  series.config.dummyRect = {};
  series.Configure(keys + "Cfg_FullFieldEdgeLeft=3\nCfg_FullFieldEdgeBottom=8\n");
  EXPECT_TRUE(record.fullField);
  EXPECT_EQ(record.adjustedFullFieldEdge, (Margins{2, 0, 0, 4}));
  series.config.Cfg_EnableFullField = false;
  series.Configure(keys);
  EXPECT_FALSE(record.fullField);
}

class GridParts : public testing::Test {
 protected:
  GridParts() {
    record.SetDefaults(64);
    record.size = {1000, 300};
    input.workDir = folder.Path();
  }

  /// The first columns of the top row of cells, or the first rows of the left column.
  std::vector<int> Starts(PartitionIndex index, int Rect::*side = &Rect::left) const {
    std::vector<int> starts;
    for (const Rect& cell : record.partitions[index].Cells()) {
      // Relies on cells that come row by row. After 0, 256, 512, 768 the next row begins at 0
      // again and adds nothing; for tops, a row counts once however many cells it has.
      if (starts.empty() || cell.*side > starts.back()) starts.push_back(cell.*side);
    }
    return starts;
  }

  TempFolder folder;
  DefectFindConfig record;
  GridPartsInput input;
};

TEST_F(GridParts, ComputedTilingHasPartialCellsAtTheEdges) {
  record.layouts[kSecondPassLayout].gridEdge.left = 100;
  record.layouts[kFirstPassLayout].gridLength.height = 0;
  input.panelSize = record.size;
  // With a grid height of 0 the rows follow the chips: a partial one of 20, then steps of 130,
  // hence 0, 20, 150 and 280, the last cut off at 300.
  input.chipSize.height = 130;
  input.partialChipRows = 20;
  ASSERT_TRUE(InitGridParts(record, input));
  EXPECT_THAT(Starts(kFirstPassCells), ElementsAre(0, 256, 512, 768));
  EXPECT_THAT(Starts(kFirstPassCells, &Rect::top), ElementsAre(0, 20, 150, 280));
  EXPECT_THAT(Starts(kWeakCut5Cells), ElementsAre(0, 100, 356, 612, 868));

  record.size.width = input.panelSize.width = 2448;
  record.layouts[kFirstPassLayout].gridLength.width = -2;
  ASSERT_TRUE(InitGridParts(record, input));
  // 2448 columns hold eight cells of 256 and leave 400, split into 200 at either edge, so the last
  // cell starts at 200 + 8 * 256 = 2248.
  EXPECT_THAT(Starts(kFirstPassPairs),
              ElementsAre(0, 200, 456, 712, 968, 1224, 1480, 1736, 1992, 2248));

  input.chipSize.height = 0;
  EXPECT_FALSE(InitGridParts(record, input));
  EXPECT_TRUE(record.partitions[kFirstPassCells].Cells().empty());
}

TEST_F(GridParts, LastValidGroupOfTheFileWins) {
  const std::string head = "Width=1000\nHeight=300\nCountAY=1\n";
  const std::string first = "[group1]\n" + head + "CountAX=4\nAX2=100\n[group2]\n" + head;
  // `first` leaves off inside [group2], which each text below completes. When that group is
  // refused, group1 stays in force with its steps of 100, whereas a repeated [group1] voids both
  // groups and brings back the computed steps of 256. Without B counts the second pass uses the A
  // columns.
  const struct {
    std::string second;
    std::vector<int> firstPass;
    std::vector<int> secondPass;
  } cases[] = {
      {"CountAX=2\nAX2=7\nCountBX=2\nCountBY=1\nBX2=9\n", {0, 7}, {0, 9}},
      {"CountAX=2\nAX2=7\nOffsetX=1\n", {0, 100, 200, 300}, {0, 100, 200, 300}},
      {"CountAX=2\nAX2=7\nCountBX=1\n", {0, 100, 200, 300}, {0, 100, 200, 300}},
      {"CountAX=2\n[group3]\n" + head + "CountAX=1\n", {0, 100, 200, 300}, {0, 100, 200, 300}},
      {"CountAX=2147483647\nAX2=7\n", {0, 100, 200, 300}, {0, 100, 200, 300}},
      {"CountAX=2\nAX2=7\n[group1]\nAX1=1\n", {0, 256, 512, 768}, {0, 256, 512, 768}},
  };
  record.enableReadGridFromFile = true;
  for (const auto& c : cases) {
    folder.Write(L"defect_grid.ini", "[basic]\nGroups=2147483647\n" + first + c.second);
    ASSERT_TRUE(InitGridParts(record, input));
    EXPECT_EQ(Starts(kFirstPassCells), c.firstPass) << c.second;
    EXPECT_EQ(Starts(kSecondPassCells), c.secondPass) << c.second;
  }
}

TEST_F(GridParts, GroupsAreWalkedByTheirNumberWhereverTheyStand) {
  const std::string head = "Width=1000\nHeight=300\nCountAY=1\n";
  // [Group01] is not taken for group 1: with 69999 groups the steps of 100 still win. [basic] may
  // also stand after the groups that it counts.
  const std::string groups = "[group70000]\n" + head + "CountAX=2\nAX2=9\n[group1]\n" + head +
                             "CountAX=4\nAX2=100\n[Group01]\n" + head + "CountAX=2\nAX2=0\n" +
                             "[group2147483647]\n" + head + "CountAX=2\nAX2=5\n";
  const struct {
    const char* count;
    std::vector<int> firstPass;
  } cases[] = {
      {"70000", {0, 9}},
      {"69999", {0, 100, 200, 300}},
      {"2147483647", {0, 5}},  // the walk reaches the largest number that an int holds
      {"0", {0, 256, 512, 768}},
  };
  record.enableReadGridFromFile = true;
  for (const auto& c : cases) {
    folder.Write(L"defect_grid.ini", groups + "[basic]\nGroups=" + c.count + "\n");
    ASSERT_TRUE(InitGridParts(record, input));
    EXPECT_EQ(Starts(kFirstPassCells), c.firstPass) << c.count;
  }
}

TEST_F(GridParts, CellsAreClippedWidenedAndGivenStrips) {
  record.margins = {500, 0, 0, 0};
  record.adjustedFullFieldEdge = {3, 2, 0, 50};
  record.layouts[kWeakCut6Layout].adjustedDummyLine.right = INT_MAX;
  ASSERT_TRUE(PartitionGridParts(record, input));
  EXPECT_THAT(Starts(kSecondPassCells), ElementsAre(500, 512, 768));
  EXPECT_EQ(record.partitions[kWeakCut6Cells].Bounds(), Rect::Of(record.size));

  const std::vector<std::wstring> lines = DumpGridParts(record);
  ASSERT_EQ(lines.size(), 6U);
  // The edge trims the cells to column 3, row 2 and row 249. After the & stands the same cell
  // extended to column 0 and row 299, though its top stays 2. Four cells are counted, but only the
  // first and the last are listed.
  EXPECT_EQ(lines[1],
            L"#2 (3,2,999,249)=4= (3,2,255,249&0,2,255,299)(768,2,999,249&768,2,999,299)");
  // Clipping at 500 leaves columns 500 to 511, which are widened to 32, up to 531, and so overlap
  // the cell at 512.
  EXPECT_EQ(lines[4],
            L"#5 (500,0,999,299)=6= (500,0,531,255)2(512,0,767,255)5(512,256,767,299)"
            L"(768,256,999,299)");
}

}  // namespace
}  // namespace fpdcalib::test
