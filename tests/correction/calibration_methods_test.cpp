/*
 * Checks how the product, the acquisition and the geometry decide the offset type, the usable area
 * of a frame and the names of the template files. The offset type comes from a free function, the
 * rest from the fixture's CCalibrationMethods object. The geometry tests call SetSize first and
 * then ask for rectangles, which follow the size and binning accepted last. The name tests call
 * Prepare first, because the names depend on the folder, region, product and acquisition given
 * there.
 */
#include <climits>

#include "correction/methods_fixture.h"

namespace fpdcalib::test {
namespace {

TEST(OffsetType, FollowsProductAndAcquisition) {
  using enum OffsetType;
  const struct {
    int product;
    uint32_t mode, subMode, modeWord;
    OffsetType expected;
  } cases[] = {
      {6, 5, 0, 4, LightFirst},  {6, 5, 0, 0, Default},     {41, 3, 1, 0, DarkFirst},
      {41, 3, 0, 0, LightFirst}, {41, 5, 0, 0, LightFirst}, {109, 3, 1, 0, LightFirst},
      {61, 5, 0, 0, Default},    {61, 5, 0, 129, ExpLine},  {51, 1, 0, 0, LightFirst},
      {33, 1, 0, 0, Default},    {32, 3, 1, 0, DarkFirst},  {33, 3, 1, 0, LightFirst},
      {32, 3, 0, 0, Default},    {20, 5, 0, 0, ExpLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const Acquisition acquisition{.mode = c.mode, .subMode = c.subMode, .modeWord = c.modeWord};
    EXPECT_EQ(DetermineOffsetType(c.product, acquisition, false), c.expected);
    // With the last argument set, LightFirst and DarkFirst give way to PreOffsetSeries, except for
    // product 6. Default and ExpLine stay as they are.
    const bool replaced = (c.expected == LightFirst || c.expected == DarkFirst) && c.product != 6;
    EXPECT_EQ(DetermineOffsetType(c.product, acquisition, true),
              replaced ? PreOffsetSeries : c.expected);
  }
}

using Geometry = MethodsTest;

TEST_F(Geometry, RejectsBadRegionsAndUnknownProducts) {
  constexpr Size kFull{100, 80};
  // A region may touch the far edges: 60 + 40 = 100 and 70 + 10 = 80. One pixel more in either
  // direction is refused below, and INT_MAX as the left edge makes sure that adding the width
  // cannot overflow into an accepted value.
  EXPECT_EQ(methods_.SetSize({60, 70, {40, 10}, kFull}, kPlainProduct, 0), ResultCode::Ok);
  const FrameGeometry bad[] = {{61, 70, {40, 10}, kFull},   {60, 71, {40, 10}, kFull},
                               {-1, 0, {9, 9}, kFull},      {0, 0, {0, 9}, kFull},
                               {INT_MAX, 0, {9, 9}, kFull}, FullFrame({kMaxFrameSide + 1, 1})};
  for (const FrameGeometry& geometry : bad) {
    EXPECT_EQ(methods_.SetSize(geometry, kPlainProduct, 0), ResultCode::InvalidArgument);
  }
  // A refused geometry leaves the one accepted last in force.
  EXPECT_EQ(methods_.Geometry().size, (Size{40, 10}));
  EXPECT_EQ(methods_.SetSize(FullFrame(kFull), 2, 0), ResultCode::Failed);
}

TEST_F(Geometry, MapsDummyLinesIntoTheBinnedRegion) {
  // Binning 1 halves the margins and rounds up, so that 3, 4, 9, 7 become 2, 2, 5, 4; 129 halves
  // only top and bottom. In the last row the region covers columns 1 to 95 of 100, which takes 1
  // off the left margin and 4 off the right one. It begins and ends beyond the top and bottom
  // margins, which leaves 0 for both.
  const struct {
    FrameGeometry geometry;
    uint32_t binning;
    Margins expected;
  } cases[] = {
      {FullFrame({100, 80}), 0, {3, 4, 9, 7}},
      {FullFrame({100, 80}), 1, {2, 2, 5, 4}},
      {FullFrame({100, 80}), 129, {3, 2, 9, 4}},
      {FullFrame({100, 80}), UINT32_MAX, {1, 1, 1, 1}},
      {{1, 10, {95, 60}, {100, 80}}, 0, {2, 0, 5, 0}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(methods_.SetSize(c.geometry, kPlainProduct, c.binning), ResultCode::Ok);
    EXPECT_EQ(methods_.ComputeEffectiveRect(Margins{3, 4, 9, 7}), c.expected) << &c - cases;
  }
}

TEST_F(Geometry, MapsKeyAreasFromTheCentreIntoTheEffectiveArea) {
  config_.effectiveMargins = {2, 3, 4, 5};
  // Far edges are inclusive, and an area of zeros selects the whole effective area, up to 100 - 4
  // - 1 = 95 and 80 - 5 - 1 = 74. From the centre (50, 40), -5 and 9 give columns 45 to 59.
  // Binning rounds inwards, 22.5 to 23 and 29.5 to 29. In the last row these columns are 1 to 15
  // of the region and are cut to 2 and 18 - 4 - 1 = 13.
  const struct {
    FrameGeometry geometry;
    uint32_t binning;
    Rect area, expected;
  } cases[] = {
      {FullFrame({100, 80}), 0, {0, 0, 0, 0}, {2, 3, 95, 74}},
      {FullFrame({100, 80}), 0, {-5, -5, 9, 9}, {45, 35, 59, 49}},
      {FullFrame({100, 80}), 1, {-5, -5, 9, 9}, {23, 18, 29, 24}},
      {FullFrame({100, 80}), 0, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {2, 3, 95, 74}},
      {{44, 20, {18, 50}, {100, 80}}, 0, {-5, -5, 9, 9}, {2, 15, 13, 29}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(methods_.SetSize(c.geometry, kPlainProduct, c.binning), ResultCode::Ok);
    EXPECT_EQ(methods_.ComputeEffectiveRect(c.area), c.expected) << &c - cases;
  }
}

using TemplateNames = MethodsTest;

TEST_F(TemplateNames, LieInTheFolderOfTheSubset) {
  Prepare(FullFrame({8, 6}));
  EXPECT_EQ(methods_.RetrieveGainTemplatePath(), InSubset(L"gain_8x6.gn"));
  EXPECT_EQ(methods_.RetrieveDefectTemplatePath({.dir = L"d/"}), L"d/defect_8x6.dft");

  ASSERT_EQ(methods_.PrepareCorrection({}, folder_.Path(), L"A\\", false), ResultCode::Ok);
  EXPECT_EQ(methods_.RetrieveGainTemplatePath(), InSubset(L"gain_8x6.gn"));
  ASSERT_EQ(methods_.PrepareCorrection({}, folder_.Path(), L"", false), ResultCode::Ok);
  EXPECT_EQ(methods_.RetrieveGainTemplatePath(), InDefault(L"gain_8x6.gn"));

  // A failed call also ends the prepared state that the successful calls before it had left.
  EXPECT_EQ(methods_.PrepareCorrection({}, folder_.Path(), L"B", false),
            ResultCode::InvalidArgument);
  EXPECT_FALSE(methods_.IsPrepared());
}

TEST_F(TemplateNames, OfThePreOffsetFollowProductAndAcquisition) {
  using enum PreOffsetNameOptions::Variant;
  const Acquisition perMode{.modeWord = 3, .modeParameter = 40};
  const struct {
    int product;
    Acquisition acquisition;
    PreOffsetNameOptions options;
    // The _matrix and _freesync names carry the full 8x6 even for a region. The sizeless names
    // drop the mode numbers of product 48 as well, and an option of UINT32_MAX is written as -1.
    const wchar_t *ofRoi, *sizeless;
  } cases[] = {
      {kPlainProduct, {}, {}, L"offset_L1T2_4x3.off", L"offset.off"},
      {48, perMode, {}, L"offset_L1T2_4x3_3_40.off", L"offset.off"},
      {48, perMode, {Selected, 7, UINT32_MAX}, L"offset_L1T2_4x3_7_-1.off", L"offset.off"},
      {48, {.mode = 5}, {}, L"offset_8x6_freesync.off", L"offset_freesync.off"},
      {32, {}, {}, L"offset_8x6_matrix.kp", L"offset_matrix.kp"},
      {32, {.mode = 3, .subMode = 1}, {}, L"offset_L1T2_4x3.off", L"offset.off"},
      {32, {.mode = 5}, {Plain}, L"offset_L1T2_4x3.off", L"offset.off"},
      {32, {.mode = 5}, {Dark2000}, L"offset_L1T2_4x3_2000.off", L"offset_2000.off"},
      {61, {}, {}, L"offset_8x6_matrix.kp", L"offset_matrix.kp"},
      {61, {.mode = 5, .modeWord = 129}, {}, L"offset_L1T2_4x3.off", L"offset.off"},
  };
  CCalibrationMethods sizeless(true, config_);
  for (const auto& c : cases) {
    for (CCalibrationMethods* methods : {&methods_, &sizeless}) {
      Prepare(*methods, {1, 2, {4, 3}, {8, 6}}, c.product, c.acquisition);
      EXPECT_EQ(methods->RetrievePreOffsetTemplatePath({.noFallback = true}, c.options),
                InSubset(methods == &sizeless ? c.sizeless : c.ofRoi));
    }
  }
  EXPECT_EQ(sizeless.RetrieveGainTemplatePath(), InSubset(L"gain.gn"));
  EXPECT_EQ(sizeless.RetrieveDefectTemplatePath(), InSubset(L"defect.fct"));
}

TEST_F(TemplateNames, OfARegionFallBackToTheFullFrame) {
  Prepare({1, 2, {4, 3}, {8, 6}});
  EXPECT_EQ(methods_.RetrieveGainTemplatePath(), InSubset(L"gain_8x6.gn"));
  // The presence of the file decides, so an empty one will do.
  folder_.Write(L"Correct/A/gain_L1T2_4x3.gn", "");
  EXPECT_EQ(methods_.RetrieveGainTemplatePath(), InSubset(L"gain_L1T2_4x3.gn"));
}

}  // namespace
}  // namespace fpdcalib::test
