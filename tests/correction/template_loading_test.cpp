/*
 * Checks how offset, gain and defect templates are found, validated, cropped to a region and
 * combined with overlays. Each test writes template files whose names carry the frame size, calls
 * Prepare to set the geometry and product, then loads and inspects what is held. Prepare comes
 * before a load that is meant to succeed, because without it no templates are selected. Merging
 * defect templates is a separate path that works on files and hands back the path to use and a
 * pixel count.
 */
#include <gmock/gmock.h>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "correction/methods_fixture.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

using enum ResultCode;
using testing::ElementsAre;

/// Large enough that a few defects make no defective line.
constexpr Size kSize{80, 60};
constexpr FrameGeometry kRoi{5, 7, {50, 40}, kSize};

/// Each pixel tells its plane and its place in the full frame.
Frame Numbered(int plane, const FrameGeometry& part = {0, 0, kSize, kSize}) {
  // Columns stay below 100 and rows below 60, so the parts do not run into each other, and plane 3
  // still fits 16 bits. The first pixel of kRoi in plane 1 is 10000 + 7 * 100 + 5 = 10705.
  return MakeImage(part.size,
                   [&](int y, int x) { return plane * 10000 + (part.y + y) * 100 + part.x + x; });
}

/// A map with the pixels (y, x) marked.
Map Marked(Size size, std::initializer_list<std::pair<int, int>> pixels) {
  Map map(size);
  for (const auto& [y, x] : pixels) map(y, x) = kMarked;
  return map;
}

/// A defect template whose pixel map is one byte shorter than its size promises.
void WriteShortDefectTemplate(const std::wstring& path, const Map& map) {
  CDefectTemplateFile file;
  RequireOk(file.Init(map, std::vector<uint8_t>(map.Height()), std::vector<uint8_t>(map.Width())));
  const std::span<const std::byte> bytes = map.Bytes();
  // Init is given the whole map, and the block is swapped afterwards, so the size and the data
  // disagree.
  file.GetBlocks()[0] = CDataBlock(bytes.first(bytes.size() - 1));
  RequireOk(file.SaveKeepTime(path));
}

class TemplateLoading : public MethodsTest {
 protected:
  // The tests call this after a load has returned Ok, when there is a template to refer to.
  const DefectMaps& Loaded() { return methods_.Defects().Data()->Template(); }

  const std::wstring offsetPath_ = InSubset(L"offset_80x60.off");
  const std::wstring gainPath_ = InSubset(L"gain_80x60.gn");
  const std::wstring defectPath_ = InSubset(L"defect_80x60.dft");
};

TEST_F(TemplateLoading, AMissingFileKeepsTheTemplateAndAnUnusableOneDropsIt) {
  const auto loadAll = [&] {
    return std::vector{methods_.LoadPreOffsetTemplate(), methods_.LoadGainTemplate(),
                       methods_.LoadDefectTemplate(true)};
  };
  // Counts the templates held, from 0 to 3.
  const auto held = [&] {
    return methods_.HasPreOffsetTemplate() + methods_.HasGainTemplate() +
           methods_.HasDefectTemplate();
  };
  const auto writeAll = [&](Size size) {
    WriteOffsetTemplate(offsetPath_, {Frame(size)});
    WriteGainTemplate(gainPath_, {{Frame(size), 1}});
    WriteDefectTemplate(defectPath_, Map(size));
  };
  // No size has been set yet, so there is no file name to look for.
  EXPECT_EQ(loadAll(), std::vector(3, TemplatesNotSelected));
  Prepare(FullFrame(kSize));
  writeAll(kSize);
  EXPECT_EQ(loadAll(), std::vector(3, Ok));

  for (const std::wstring& path : {offsetPath_, gainPath_, defectPath_}) RemoveFile(path);
  EXPECT_EQ(loadAll(), std::vector(3, TemplateMissing));
  EXPECT_EQ(held(), 3);

  // These files have the expected names and the same number of pixels, 4800, but swapped sides. A
  // check of the area alone would let them through.
  writeAll({60, 80});
  EXPECT_EQ(loadAll(), std::vector(3, TemplateUnusable));
  EXPECT_EQ(held(), 0);

  // Loads all three again so that the change of size below has something to drop.
  writeAll(kSize);
  EXPECT_EQ(loadAll(), std::vector(3, Ok));
  Prepare(FullFrame({81, 60}));
  EXPECT_EQ(held(), 0) << "templates of another size must not outlive SetSize";
}

TEST_F(TemplateLoading, RejectsFilesThatAreNotWhatTheirNamePromises) {
  Prepare(FullFrame(kSize), 41);
  WriteOffsetTemplate(offsetPath_, {Frame(kSize), Frame({80, 59})});
  EXPECT_EQ(methods_.LoadPreOffsetTemplate(), TemplateUnusable) << "a short block";
  WriteGainTemplate(gainPath_, {{Frame(kSize), 1}});
  EXPECT_EQ(methods_.LoadPreOffsetTemplate(gainPath_), TemplateUnusable) << "another kind";

  // The count is set after Init and so can contradict the data. With 2 points there is no pixel
  // data at all. With 151 all the planes are there, so it is the count itself that is refused.
  for (const uint16_t points : {0, 2, 151}) {
    CGainTemplateFile file;
    RequireOk(file.Init(kSize, points == 2 ? 0 : 151 * kSize.Area() * 2));
    file.SetPlaneCount(points);
    RequireOk(file.Save(gainPath_, true));
    EXPECT_EQ(methods_.LoadGainTemplate(), TemplateUnusable) << points << " points";
  }

  WriteDefectTemplate(defectPath_, Map(kSize), /*lowerHalf=*/true);
  EXPECT_EQ(methods_.LoadDefectTemplate(true), TemplateUnusable);
  // The file stays the same and the product alone changes, which shows that the verdict on a
  // lower-half template depends on the product.
  Prepare(FullFrame(kSize), 47);
  EXPECT_EQ(methods_.LoadDefectTemplate(true), Ok) << "this product is read in two halves";
}

TEST_F(TemplateLoading, CropsPreOffsetPlanesAndRepeatsTheLast) {
  WriteOffsetTemplate(offsetPath_, {Numbered(0), Numbered(1)});
  Prepare(kRoi, 41);
  ASSERT_EQ(methods_.LoadPreOffsetTemplate(), Ok);
  EXPECT_EQ(Frame(methods_.PreOffsetPlane(0)), Numbered(0, kRoi));
  EXPECT_EQ(Frame(methods_.PreOffsetPlane(1)), Numbered(1, kRoi));
  // The file has two planes, so asking for a third gives the last one again.
  EXPECT_EQ(Frame(methods_.PreOffsetPlane(2)), Numbered(1, kRoi));

  // The full-frame file is still there, but the one named after the region wins. Its planes
  // already have the size of the region and must not be cropped again.
  WriteOffsetTemplate(InSubset(L"offset_L5T7_50x40.off"), {Numbered(3, kRoi)});
  ASSERT_EQ(methods_.LoadPreOffsetTemplate(), Ok);
  EXPECT_EQ(Frame(methods_.PreOffsetPlane()), Numbered(3, kRoi));
}

TEST_F(TemplateLoading, SomePreOffsetFilesOnlyHaveToExist) {
  Prepare(FullFrame(kSize), kPlainProduct, {.mode = 5});
  EXPECT_EQ(methods_.LoadPreOffsetTemplate(), TemplateMissing);
  // The file is empty, so an Ok result means that its presence was enough, and no template is held
  // afterwards.
  folder_.Write(L"Correct/A/offset_80x60_freesync.off", "");
  EXPECT_EQ(methods_.LoadPreOffsetTemplate(), Ok);
  EXPECT_FALSE(methods_.HasPreOffsetTemplate());

  Prepare(FullFrame(kSize), 32);
  WriteOffsetTemplate(offsetPath_, {Frame(kSize)});
  // For this product even a valid template passed by path does not count until the file with the
  // _2000 suffix exists.
  EXPECT_EQ(methods_.LoadPreOffsetTemplate(offsetPath_), TemplateMissing);
  folder_.Write(L"Correct/A/offset_80x60_2000.off", "");
  EXPECT_EQ(methods_.LoadPreOffsetTemplate(offsetPath_), Ok);
}

TEST_F(TemplateLoading, CropsEveryGainPlane) {
  WriteGainTemplate(gainPath_, {{Numbered(1), 3000}, {Numbered(2), 6000}});
  Prepare(kRoi);
  ASSERT_EQ(methods_.LoadGainTemplate(), Ok);
  const GainPoints gain = methods_.Gain();
  EXPECT_THAT(std::vector(gain.targets.begin(), gain.targets.end()), ElementsAre(3000, 6000));
  for (const int point : {0, 1}) {
    // A plane comes as bare pixels of the region's size, so it is given its shape back before the
    // comparison.
    EXPECT_EQ(Frame(ConstFrameView(gain.Plane(point).data(), kRoi.size)),
              Numbered(point + 1, kRoi));
  }
}

TEST_F(TemplateLoading, AddsTheOverlaysThatFitWithinTheRegion) {
  WriteDefectTemplate(defectPath_, Marked(kSize, {{0, 0}, {17, 25}}));
  WriteDefectTemplate(InDefault(L"factory_defect_50x40.dft"), Marked(kRoi.size, {{1, 2}}));
  WriteDefectTemplate(InDefault(L"useredit_defect_50x40.dft"), Marked(kRoi.size, {{3, 4}}),
                      /*lowerHalf=*/true);
  Prepare(kRoi);
  MissingOverlays missing;
  ASSERT_EQ(methods_.LoadDefectTemplate(true, &missing), Ok);
  // The full-frame pixel (17, 25) moves to (17 - 7, 25 - 5) = (10, 20), and (0, 0) falls outside
  // the region. The factory overlay is already in region coordinates, so (1, 2) stays where it is.
  EXPECT_EQ(Loaded().pixelMap, Marked(kRoi.size, {{10, 20}, {1, 2}}));
  EXPECT_FALSE(missing.factory);
  // The lower-half overlay does not suit this product. It is reported as missing, and the load
  // succeeds without it.
  EXPECT_TRUE(missing.useredit);
}

TEST_F(TemplateLoading, FindsLinesAfterMergingAndOutsideTheChamfer) {
  // More than 4 pixels make a row defective: row 1 has 5 outside the corners, row 0 only 3.
  config_.Cfg_ChamferingLength = 2;
  // Neither file has more than 3 pixels in row 1, so the line appears when 3 and 2 are added up.
  // Row 0 would also reach 5 if the two corner pixels counted.
  WriteDefectTemplate(defectPath_, Marked(kSize, {{0, 0}, {0, 1}, {1, 10}, {1, 11}, {1, 12}}));
  WriteDefectTemplate(InDefault(L"useredit_defect_80x60.dft"),
                      Marked(kSize, {{0, 20}, {0, 21}, {0, 22}, {1, 13}, {1, 14}}));
  Prepare(FullFrame(kSize));
  ASSERT_EQ(methods_.LoadDefectTemplate(true), Ok);

  Map expected = Marked(kSize, {{0, 20}, {0, 21}, {0, 22}});
  // The corner takes one column at each end of row 1, so the line runs from column 1 to 78. The
  // corner pixels of row 0 are gone from the map as well.
  std::ranges::fill(expected.Row(1).subspan(1, 78), kMarked);
  EXPECT_EQ(Loaded().pixelMap, expected);
  EXPECT_EQ(Loaded().rowFlags[0], 0);
  EXPECT_EQ(Loaded().rowFlags[1], kMarked);
}

TEST_F(TemplateLoading, ADefectMapShorterThanItsHeaderIsNeverRead) {
  Prepare(FullFrame(kSize));
  WriteShortDefectTemplate(defectPath_, Marked(kSize, {{4, 4}}));
  EXPECT_EQ(methods_.LoadDefectTemplate(true), TemplateUnusable);
  EXPECT_FALSE(methods_.HasDefectTemplate());
  std::wstring path = defectPath_;
  uint32_t count = 0;
  EXPECT_EQ(methods_.MergeDefectTemplates(path, folder_.Path(), count), TemplateUnusable);

  WriteDefectTemplate(defectPath_, Marked(kSize, {{4, 4}}));
  WriteShortDefectTemplate(InDefault(L"factory_defect_80x60.dft"), Marked(kSize, {{5, 5}}));
  MissingOverlays missing;
  // A damaged overlay does not spoil the load: it counts as missing and the main template is used
  // alone.
  ASSERT_EQ(methods_.LoadDefectTemplate(true, &missing), Ok);
  EXPECT_TRUE(missing.factory);
  EXPECT_EQ(Loaded().pixelMap, Marked(kSize, {{4, 4}}));
  ASSERT_EQ(methods_.MergeDefectTemplates(path, folder_.Path(), count), Ok);
  EXPECT_EQ(count, 1U);
  EXPECT_EQ(path, defectPath_) << "nothing was merged";
}

TEST_F(TemplateLoading, MergeWritesTheSumToAFileOfItsOwn) {
  const std::wstring mergedPath = InDefault(L"merge_defect_80x60.dft");
  std::wstring path;
  uint32_t count = 0;
  const auto merge = [&] {
    // The merge may replace the path, so each call starts again from the main template.
    path = defectPath_;
    return methods_.MergeDefectTemplates(path, folder_.Path(), count);
  };
  EXPECT_EQ(merge(), TemplateUnusable);

  WriteDefectTemplate(defectPath_, Marked(kSize, {{1, 1}, {2, 2}}));
  // This overlay has swapped sides and is left out, so the merge has nothing to add and writes no
  // file.
  WriteDefectTemplate(InDefault(L"factory_defect_80x60.dft"), Marked({60, 80}, {{9, 9}}));
  EXPECT_EQ(merge(), Ok);
  EXPECT_EQ(count, 2U);
  EXPECT_EQ(path, defectPath_);
  EXPECT_FALSE(PathExists(mergedPath));

  // With this setting the file is written even though nothing was added.
  config_.defectGenConfig.Cfg_EnableSaveMergedAnyway = true;
  EXPECT_EQ(merge(), Ok);
  EXPECT_EQ(path, mergedPath);

  config_.defectGenConfig.Cfg_EnableSaveMergedAnyway = false;
  WriteDefectTemplate(InDefault(L"useredit_defect_80x60.dft"), Marked(kSize, {{2, 2}, {3, 3}}),
                      /*lowerHalf=*/true);
  EXPECT_EQ(merge(), Ok);
  // The pixel (2, 2) is in both files and counts once: 2 + 2 - 1 = 3.
  EXPECT_EQ(count, 3U);
  CDefectTemplateFile merged;
  ASSERT_EQ(merged.Load(path), Ok);
  EXPECT_EQ(Map(merged.PixelMap()), Marked(kSize, {{1, 1}, {2, 2}, {3, 3}}));

  FakeSystem system;
  system.FillDisk();
  EXPECT_EQ(merge(), InternalError);
  // When the merged file cannot be written, the path must still name the main template, so that
  // the caller does not go on with a file that was not saved.
  EXPECT_EQ(path, defectPath_);
}

}  // namespace
}  // namespace fpdcalib::test
