/*
 * Runs the correction steps of the fixture's methods object on small flat frames, so that each
 * result can be worked out by hand. A test prepares the object, writes templates to the paths it
 * reports, loads them and applies a step. The object keeps state between calls, namely the
 * templates, the saturation marks and the last clipping value, and several tests depend on the
 * order in which it is set and cleared.
 */
#include <climits>
#include <vector>

#include "correction/methods_fixture.h"

namespace fpdcalib::test {
namespace {

using enum ResultCode;

constexpr Size kSize{6, 4};

Frame Flat(int value) { return Frame(kSize, static_cast<uint16_t>(value)); }

class Corrections : public MethodsTest {
 protected:
  /// Loads a pre-offset template of 300.
  void LoadOffset() {
    // The path depends on the prepared geometry and acquisition, so Prepare has to come first.
    WriteOffsetTemplate(methods_.RetrievePreOffsetTemplatePath(), {Flat(300)});
    ASSERT_EQ(methods_.LoadPreOffsetTemplate(), Ok);
  }

  /// Loads a gain template that doubles the signal.
  void LoadGain(int points) {
    // Signals count from a base of 100: 1100 stands for a signal of 1000 and its target 2100 for
    // 2000, hence the factor 2. The second plane keeps the same ratio.
    std::vector<GainPlane> planes{{Flat(1100), 2100}, {Flat(2100), 4100}};
    planes.resize(points);
    WriteGainTemplate(methods_.RetrieveGainTemplatePath(), planes);
    ASSERT_EQ(methods_.LoadGainTemplate(), Ok);
  }

  /// What the offset step makes of a frame of 1000; -1 when it lacks something.
  int Offset(ConstFrameView dark, bool alsoGain = false) {
    Frame image = Flat(0);
    const ResultCode result = methods_.ApplyOffsetCalibration(image, Flat(1000), dark, alsoGain);
    // On success the frame must be flat. On failure it must hold the input of 1000, not the 0 it
    // started with.
    EXPECT_EQ(image, Flat(result == Ok ? image(0, 0) : 1000));
    return result == WrongState ? -1 : image(0, 0);
  }

  /// The dark-drift correction changes every pixel except the saturated ones.
  bool IsSaturated(int y, int x) {
    Frame image = Flat(1000);
    Frame dark = Flat(500);
    // Over the whole frame the mean is about 517, so an unmarked pixel would lose some 383 and
    // could not stay at 1000.
    dark(y, x) = 900;
    methods_.ApplyTavikWithDark(image, dark, 1);
    return image(y, x) == 1000;
  }
};

TEST_F(Corrections, OffsetPrefersTheDarkFrameToTheTemplate) {
  Prepare(FullFrame(kSize));
  EXPECT_EQ(Offset({}), -1);
  LoadOffset();
  // The offset step keeps a base of 100: 1000 - 300 + 100 = 800, and with the dark frame 1000 -
  // 450 + 100 = 650.
  EXPECT_EQ(Offset({}), 800);
  EXPECT_EQ(Offset(Flat(450)), 650);
  // The offset is there but no gain template yet, and that alone is refused.
  EXPECT_EQ(Offset({}, true), -1);
  for (const int points : {1, 2}) {
    LoadGain(points);
    // (800 - 100) x 2 + 100 = 1500, with one gain plane as with two.
    EXPECT_EQ(Offset({}, true), 1500);
  }
}

TEST_F(Corrections, ExposureLineModeUsesTheTemplateOnlyInItsDynamicSubModes) {
  Prepare(FullFrame(kSize));
  LoadOffset();
  // The template loaded before stays available after a new Prepare. Without a dark frame this
  // sub-mode passes the image through unchanged.
  Prepare(FullFrame(kSize), kPlainProduct, {.mode = 5, .expLineSubMode = 1});
  EXPECT_EQ(Offset({}), 1000);
  EXPECT_EQ(Offset(Flat(450)), 650);
  Prepare(FullFrame(kSize), kPlainProduct, {.mode = 5, .expLineSubMode = 3});
  EXPECT_EQ(Offset({}), 800);
}

TEST_F(Corrections, SomeProductsSubtractBothDarkFrameAndTemplate) {
  Prepare(FullFrame(kSize), 32, {.mode = 3, .subMode = 1});
  EXPECT_EQ(Offset(Flat(450)), 650);
  LoadOffset();
  LoadGain(1);
  EXPECT_EQ(Offset({}), -1);
  // 1000 - 450 - 300 + 100 = 350, and with the gain (350 - 100) x 2 + 100 = 600.
  EXPECT_EQ(Offset(Flat(450)), 350);
  EXPECT_EQ(Offset(Flat(450), true), 600);
}

TEST_F(Corrections, SaturationIsRecordedByTheGainStepUntilTheNextOffset) {
  // A pixel of 2300 becomes 2100 after the offset and exactly 4100 after the gain, which counts as
  // saturated. 2299 ends at 4098, just below.
  config_.Cfg_ClippingPostValue = 4100;
  Prepare(FullFrame(kSize));
  LoadOffset();
  const auto correct = [&](int y, int x) {
    Frame image = Flat(2299);
    image(y, x) = 2300;
    ASSERT_EQ(methods_.ApplyOffsetCalibration(image, image, {}, true), Ok);
  };
  LoadGain(2);
  correct(1, 2);
  EXPECT_TRUE(IsSaturated(1, 2));
  correct(3, 4);
  EXPECT_FALSE(IsSaturated(1, 2));

  Frame dark = Flat(500);
  dark(0, 5) = 9000;
  ASSERT_EQ(methods_.CorrectDarkPair(dark, Flat(400)), Ok);
  // (500 - 400) x 2 + 100 = 300, while the pixel of 9000 passes the limit and is marked.
  EXPECT_EQ(dark(0, 0), 300);
  EXPECT_TRUE(IsSaturated(0, 5) && IsSaturated(3, 4)) << "the marks of the dark frame are added";

  LoadGain(1);
  correct(3, 4);
  EXPECT_FALSE(IsSaturated(3, 4)) << "the fused pass marks nothing";
}

TEST_F(Corrections, ClippingRemembersItsValueUnlessOneIsForced) {
  config_.Cfg_ClippingPreValue = 0;
  Prepare(FullFrame(kSize));
  const auto clip = [&](uint16_t value, int forced) {
    Frame image = Flat(60000);
    methods_.ApplyClippingCalibration(image, value, forced);
    return image(3, 5);
  };
  EXPECT_EQ(clip(0, -1), 13000);
  // A value of 0 means the remembered one, at first 13000. This call replaces it with 9000.
  EXPECT_EQ(clip(9000, 0), 9000);
  EXPECT_EQ(clip(8000, 500), 500);
  // A forced value beyond 16 bits switches clipping off and must not wrap round to 500. Forced
  // calls store nothing, so the next line still finds 9000.
  EXPECT_EQ(clip(8000, 65536 + 500), 60000);
  EXPECT_EQ(clip(0, 0), 9000);
  ASSERT_EQ(methods_.PrepareCorrection({}, folder_.Path(), L"A", /*usePreClipValue=*/true), Ok);
  EXPECT_EQ(clip(0, 0), 60000);
}

TEST_F(Corrections, DarkDriftIsTakenOutInsideTheMargins) {
  Prepare(FullFrame(kSize));
  // On 6 x 4 pixels these margins leave columns 1 to 2 of row 1.
  config_.effectiveMargins = {1, 1, 3, 2};
  Frame dark = Flat(20);
  dark(1, 2) = 303;
  Frame image = Flat(1000);
  methods_.ApplyTavikWithDark(image, dark, 0.5);

  // The two pixels inside are raised to 100 and 303, and so lie 101.5 from their mean.
  Frame expected = Flat(1000);
  // Half of 101.5 is 50.75, so 1050.75 and 949.25 are truncated to 1050 and 949.
  expected(1, 1) = 1050;
  expected(1, 2) = 949;
  EXPECT_EQ(image, expected);
  EXPECT_EQ(dark(1, 1), 100);
  EXPECT_EQ(dark(0, 0), 20);
}

TEST_F(Corrections, DefectStepWorksWithTheLoadedMapAndTheMarginsInForce) {
  constexpr Size kLarge{40, 40};
  Prepare(FullFrame(kLarge));
  Map map(kLarge);
  map(1, 1) = map(20, 20) = kMarked;
  WriteDefectTemplate(methods_.RetrieveDefectTemplatePath(), map);
  ASSERT_EQ(methods_.LoadDefectTemplate(true), Ok);

  // The margins change after the map was loaded and still apply, so the defect at (1, 1) now lies
  // outside and keeps its 0.
  config_.effectiveMargins = {2, 2, 0, 0};
  Frame image = MakeImage(kLarge, [&](int y, int x) { return map(y, x) != 0 ? 0 : 500; });
  ASSERT_EQ(methods_.ApplyDefectCalibration(image, {}), Ok);
  EXPECT_EQ(image(20, 20), 500);
  EXPECT_EQ(image(1, 1), 0);
}

TEST_F(Corrections, ChamferStaysInsideTheFrame) {
  // A corner loses as many pixels in its first row as the length says and one fewer in each row
  // after it. Negative margins count as 0, and the extreme values check that the sums do not
  // overflow.
  const struct {
    int length;
    Margins margins;
    std::string expected;
  } cases[] = {
      {2, {}, "##..## #....# ...... ......"},
      {2, {1, 1, 1, 0}, "...... .##.## .#...# ......"},
      {2, {-5, -5, 0, 0}, "##..## #....# ...... ......"},
      {2, {INT_MAX, 3, 0, 0}, "...... ...... ...... ....##"},
      {INT_MAX, {0, 2, 0, 0}, "...... ...... ###### ######"},
      {INT_MIN, {}, "...... ...... ...... ......"},
  };
  for (const auto& c : cases) {
    config_.Cfg_ChamferingLength = c.length;
    config_.effectiveMargins = c.margins;
    Frame image = Flat('.');
    methods_.FillChamferPixels(image, '#');
    // A row takes 7 characters, 6 pixels and a space.
    EXPECT_EQ(image, MakeImage(kSize, [&](int y, int x) { return c.expected[y * 7 + x]; }));
  }
}

}  // namespace
}  // namespace fpdcalib::test
