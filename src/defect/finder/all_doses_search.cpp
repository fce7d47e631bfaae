// The search over a whole series. Both passes walk the frames dose by dose, the first on the raw
// frames, the second on light frames divided by the first pass's gain image of the highest dose:
// there a good pixel is flat at every dose, so one that is not linear stands out.
//
// A series does not fit into memory. Whatever needs a frame twice reads it twice.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "base/saturate.h"
#include "defect/finder/find_methods.h"
#include "defect/finder/pass.h"

namespace fpdcalib {
namespace {

// Frames are numbered from 1 through the whole series. With 3 and 5 frames per dose, the second
// dose starts at frame 4, and frame 8 is its last, as 8 - 4 equals 5 - 1.
struct Dose {
  int firstFrame;
  int frames;
  bool highest;

  bool IsLastFrame(int frameNumber) const { return frameNumber - firstFrame == frames - 1; }
};

/// Mean and standard deviation of each pixel over the frames of a dose. Both start as sums.
struct TemporalNoise {
  ImageView<float> mean;
  ImageView<float> sigma;
};

// Holds what outlives a single frame. The planes are allocated once and used again for each dose,
// while the gain image and its key mean are kept in the search object, where the first pass leaves
// them for the second.
class CAllDosesSearch {
 public:
  CAllDosesSearch(CSearch& search, const FindMethod& method);

  void Run(PerPass<MapView> maps);

 private:
  // True if the outlier tests wait until all doses have been walked. This also changes the block
  // rules and the arguments of the hard cut and the response test.
  bool Deferred() const { return method_.outliers == Outliers::AfterDoses; }
  // A single frame has no deviation: TestNoise would divide by frames - 1, which is 0.
  bool TestsNoise(const Dose& dose) const { return method_.noise && dose.frames > 1; }
  /// The sum behind a dose's image is used up before the squares of the noise test begin.
  ImageView<float> DoseSum() const { return light_.sigma; }

  void RunPass(const CPass& pass);
  void RunDose(const CPass& pass, const Dose& dose, FrameView doseImage);
  void NormaliseUnmarked(const CPass& pass, FramePair& pair) const;
  void TestFrame(const CPass& pass, FramePair& pair, int frameNumber) const;
  void AccumulateRaw(const Dose& dose, FramePair& pair, int frameNumber);
  void TestNoise(const CPass& pass, const Dose& dose);
  void FinishGain(const CPass& pass, const Dose& dose);
  void TestOutliersAfterDoses(const CPass& pass) const;
  void TestColumns(const CPass& pass) const;
  void Add(ImageView<float> sum, ConstFrameView frame) const;

  CSearch& search_;
  const DefectFindConfig& cfg_;
  FindMethod method_;
  std::vector<FrameView> doseImages_;  ///< The mean gain image of each dose.
  TemporalNoise light_;
  TemporalNoise dark_;
  int framesSeen_ = 0;
  bool hasKeyMean_ = false;
};

// Serves the dark frames and, when the outlier tests are deferred, the light ones too. Both use
// the factors numbered 4, although the light frames are counted under the step WeakCut5.
int MarkRawOutliers(const CPass& pass, ConstFrameView frame) {
  return pass.MedianSigma(
      frame,
      {.factors = pass.FirstPassWeakCut(4), .sample = PixelChoice::Unmarked, .iterate = true});
}

int MarkNormalisedOutliers(const CPass& pass, ConstFrameView light) {
  return pass.RobustSigma(light, {pass.FirstPassWeakCut(5)}, kWeakCut5Cells);
}

CAllDosesSearch::CAllDosesSearch(CSearch& search, const FindMethod& method)
    : search_(search), cfg_(search.Config()), method_(method) {
  // This plane is needed by every method, as it also holds the dose sum. The other three exist
  // only for methods with a noise test, so code that touches them must be guarded by TestsNoise.
  light_.sigma = search.Allocate<float>();
  if (method.noise) {
    for (auto* plane : {&light_.mean, &dark_.mean, &dark_.sigma}) *plane = search.Allocate<float>();
  }
  doseImages_.resize(cfg_.doseCount);
  for (FrameView& image : doseImages_) image = search.Allocate<uint16_t>();
}

void CAllDosesSearch::Run(PerPass<MapView> maps) {
  const BlockRules rules{.quadrants = Deferred()};
  RunPass(CPass(search_, 0, maps[0], rules));
  // Normalising needs the key mean that FinishGain sets at the end of the first pass. Without it
  // the second pass is left out and its map is not touched.
  if (hasKeyMean_) RunPass(CPass(search_, 1, maps[1], rules));
}

void CAllDosesSearch::RunPass(const CPass& pass) {
  // Both passes walk the same frames, so the numbering starts again. After the loop this is the
  // length of the series, which the deferred tests and the column test rely on.
  framesSeen_ = 0;
  for (int index = 0; index < cfg_.doseCount; ++index) {
    const Dose dose{framesSeen_ + 1, cfg_.framesPerDose[index], index == cfg_.doseCount - 1};
    RunDose(pass, dose, doseImages_[index]);
    framesSeen_ += dose.frames;
  }
  // Comes before the edge test, which therefore runs on marks that include the deferred outliers.
  if (Deferred()) TestOutliersAfterDoses(pass);
  for (int index = 0; index < cfg_.doseCount; ++index) {
    // The images are per dose, so the counter receives the dose number, from 1, where other steps
    // pass a frame number.
    pass.Count(Step::WeakCut3, index + 1, pass.EdgeSigma(doseImages_[index], 3));
  }
  if (pass.IsFirst() && method_.lineTest != LineTest::None) TestColumns(pass);
}

void CAllDosesSearch::RunDose(const CPass& pass, const Dose& dose, FrameView doseImage) {
  // Normalised, the mean of the highest dose is flat by construction. One frame stands for it.
  const bool oneFrame = !pass.IsFirst() && dose.highest;
  // The position of that one frame within the dose: of 5 frames it is index 4 for product 11 and
  // index 0 otherwise.
  const int chosenIndex = cfg_.isProduct11 ? dose.frames - 1 : 0;

  // The noise test of the previous dose has left its deviations in this plane.
  search_.Clear(DoseSum());
  if (TestsNoise(dose)) {
    search_.Clear(light_.mean);
    search_.Clear(dark_.mean);
  }
  search_.ForEachPair(dose.firstFrame, dose.frames, [&](FramePair& pair, int frameNumber) {
    // Must precede the tests and sums, which in the second pass expect normalised light. The first
    // pass works on the frame as read.
    if (!pass.IsFirst()) {
      NormaliseUnmarked(pass, pair);
      search_.DumpNormalised(pair.Light(), frameNumber);
    }
    TestFrame(pass, pair, frameNumber);
    if (TestsNoise(dose)) {
      Add(light_.mean, pair.Light());
      Add(dark_.mean, pair.Dark());
    }
    if (pass.IsFirst()) {
      // Raw frames still need their dark frame subtracted. Normalised ones are added as they are,
      // and of the highest dose only the chosen one.
      AccumulateRaw(dose, pair, frameNumber);
    } else if (!oneFrame || frameNumber - dose.firstFrame == chosenIndex) {
      Add(DoseSum(), pair.Light());
    }
  });
  const auto frames = static_cast<float>(oneFrame ? 1 : dose.frames);
  // The dose image has to be finished before TestNoise, which clears the sum to collect squares in
  // its place.
  search_.ForEachPixel([frames](uint16_t& mean, float sum) { mean = RoundToPixel(sum / frames); },
                       doseImage, DoseSum());

  if (TestsNoise(dose)) TestNoise(pass, dose);
  // Follows the noise test, so its marks already count when FinishGain looks for a good pixel in
  // the key area.
  if (pass.IsFirst() && dose.highest) FinishGain(pass, dose);
}

// Sets the pixels marked so far in this pass to 0. A pixel marked in one frame therefore reads 0
// from the next frame on and adds nothing more to the dose sum.
void CAllDosesSearch::NormaliseUnmarked(const CPass& pass, FramePair& pair) const {
  search_.Normalise(pair, cfg_.baseValue);
  search_.ForEachPixel([](uint16_t& light, uint8_t mark) { light = mark == 0 ? light : 0; },
                       pair.Light(), pass.Marks());
}

void CAllDosesSearch::TestFrame(const CPass& pass, FramePair& pair, int frameNumber) const {
  const ConstFrameView light = pair.Light();
  const ConstFrameView dark = pair.Dark();
  const auto count = [&](Step step, int marked) { pass.Count(step, frameNumber, marked); };

  // In this case the hard cut gets an empty dark view and the response test is left out. The
  // outliers are then looked for by TestOutliersAfterDoses.
  if (Deferred() && !pass.IsFirst()) {
    count(Step::HardCut, pass.HardCut(light, {}, true));
  } else {
    count(Step::HardCut, pass.HardCut(light, dark, Deferred()));
    count(Step::Response, pass.Response(light, dark, cfg_.isProduct11 || Deferred()));
  }
  if (method_.outliers == Outliers::WithEachFrame) {
    if (pass.IsFirst()) {
      // The first pass looks for outliers in the dark frame, the second in the normalised light
      // frame.
      count(Step::WeakCut4, MarkRawOutliers(pass, dark));
    } else {
      count(Step::WeakCut5, MarkNormalisedOutliers(pass, light));
    }
  }
  if (!pass.IsFirst() && method_.darkTest != DarkTest::None) {
    const MedianSigmaTest test{.factors = pass.FirstPassWeakCut(6),
                               .sigmaOverUnmarked = method_.darkTest == DarkTest::UnmarkedPixels};
    count(Step::WeakCut6, pass.WeakCut6MedianSigma(dark, test));
  }
}

void CAllDosesSearch::AccumulateRaw(const Dose& dose, FramePair& pair, int frameNumber) {
  const auto addDifference = [base = search_.LimitedBase()](float& sum, int light, int dark) {
    // Each difference is limited to the range of a pixel before it is added, not the sum
    // afterwards. With base 100, light 1000 and dark 1200 contribute 0 instead of -100.
    sum += static_cast<float>(std::clamp<int>(light - dark + base, 0, UINT16_MAX));
  };
  search_.ForEachPixel(addDifference, DoseSum(), pair.Light(), search_.Subtrahend(pair));
  if (!dose.highest) return;
  // The frame kept for the second plane stays out of the gain sum, though it has been added to the
  // dose sum above. FinishGain allows for this in its divisor.
  if (cfg_.dualFrame && dose.IsLastFrame(frameNumber)) {
    search_.KeepSecondGainPlane(pair);
  } else {
    search_.AddToGain(pair);
  }
}

// Computes the sample deviation in two readings: RunDose has summed the values, and the frames are
// read again for the squares. Values of 10, 12 and 14 have the mean 12 and squares of 4 + 0 + 4 =
// 8, which gives sqrt(8 / 2) = 2.
void CAllDosesSearch::TestNoise(const CPass& pass, const Dose& dose) {
  const auto frames = static_cast<float>(dose.frames);
  const auto startSquares = [frames](float& mean, float& squares) {
    mean /= frames;
    squares = 0;
  };
  const auto addSquare = [](float& squares, float mean, float value) {
    squares += (value - mean) * (value - mean);
  };
  const auto finish = [frames](float& sigma) { sigma = std::sqrt(sigma / (frames - 1)); };

  for (const TemporalNoise& noise : {light_, dark_}) {
    // Turns the sums into means and clears the squares in one go. For light, this is where the
    // dose sum is lost.
    search_.ForEachPixel(startSquares, noise.mean, noise.sigma);
  }
  search_.ForEachPair(dose.firstFrame, dose.frames, [&](FramePair& pair, int) {
    // The frames are read afresh, so the normalisation of the first reading has to be repeated.
    if (!pass.IsFirst()) NormaliseUnmarked(pass, pair);
    search_.ForEachPixel(addSquare, light_.sigma, light_.mean, pair.Light());
    search_.ForEachPixel(addSquare, dark_.sigma, dark_.mean, pair.Dark());
  });
  for (const TemporalNoise& noise : {light_, dark_}) search_.ForEachPixel(finish, noise.sigma);

  // The result belongs to the dose as a whole and is counted under its last frame.
  const int lastFrame = dose.firstFrame + dose.frames - 1;
  pass.Count(Step::WeakCut1, lastFrame,
             MarkOutOfMeanRatioPixels(pass.Marks(), dark_.sigma, pass.Region(), pass.WeakCut(1)));
  pass.Count(Step::WeakCut2, lastFrame, pass.MeanRatio(light_.sigma, 2));
}

void CAllDosesSearch::FinishGain(const CPass& pass, const Dose& dose) {
  // With `dualFrame`, a highest dose of 4 frames has only 3 in the gain sum. The lower limit of 1
  // avoids a division by 0 when the dose has a single frame.
  search_.FinishGain(std::max(dose.frames - (cfg_.dualFrame ? 1 : 0), 1));

  const Rect area = Intersect(cfg_.keyArea, pass.Marks().Bounds());
  const ImageView<const float> gain = search_.Gain().Sub(area);
  const ConstMapView marks = pass.Marks().Sub(area);
  double sum = 0;
  for (int y = 0; y < gain.Height(); ++y) {
    sum = std::accumulate(gain.Row(y).begin(), gain.Row(y).end(), sum);
    // One unmarked pixel in the area is enough. If the area does not meet the frame, no row is
    // visited and the flag stays false, so the division by the area below is not reached.
    hasKeyMean_ = hasKeyMean_ || std::ranges::count(marks.Row(y), 0) > 0;
  }
  if (hasKeyMean_) {
    // The mean covers the whole area, marked pixels included.
    search_.SetKeyMean(static_cast<float>(sum / static_cast<double>(gain.GetSize().Area())));
  }
}

void CAllDosesSearch::TestOutliersAfterDoses(const CPass& pass) const {
  if (pass.IsFirst()) {
    // The dark frames of the entire series come first, in a reading of their own, so that the
    // light frames are tested with all dark outliers already marked.
    search_.ForEachPair(1, framesSeen_, [&](FramePair& pair, int frameNumber) {
      pass.Count(Step::WeakCut4, frameNumber, MarkRawOutliers(pass, pair.Dark()));
    });
    search_.ForEachPair(1, framesSeen_, [&](FramePair& pair, int frameNumber) {
      pass.Count(Step::WeakCut5, frameNumber, MarkRawOutliers(pass, pair.Light()));
    });
    return;
  }
  // In a map of its own, the step also counts the outliers that the hard cut has marked.
  const MapView outliers = search_.Allocate<uint8_t>();
  search_.ForEachPair(1, framesSeen_, [&](FramePair& pair, int frameNumber) {
    // Unlike NormaliseUnmarked, this keeps the values of marked pixels, so the test can still find
    // them as outliers.
    search_.Normalise(pair, cfg_.baseValue);
    pass.Count(Step::WeakCut5, frameNumber,
               MarkNormalisedOutliers(pass.Into(outliers), pair.Light()));
  });
  // Merged only after the last frame, so the marks of the pass stay unchanged while the frames are
  // tested.
  search_.ForEachPixel([](uint8_t& mark, uint8_t outlier) { mark |= outlier; }, pass.Marks(),
                       outliers);
}

void CAllDosesSearch::TestColumns(const CPass& pass) const {
  search_.ForEachPair(1, framesSeen_, [&](FramePair& pair, int frameNumber) {
    const Factors factors = pass.WeakCut(4);
    // Counted under WeakCut4, the step that MarkRawOutliers uses for dark frames in this pass.
    pass.Count(
        Step::WeakCut4, frameNumber,
        method_.lineTest == LineTest::ColumnMedians
            ? pass.ColumnMedians(pair.Light(), factors)
            : MarkLineStatOutliersU16(pass.Marks(), pair.Light(), factors, cfg_.enableOldStd));
  });
}

void CAllDosesSearch::Add(ImageView<float> sum, ConstFrameView frame) const {
  search_.ForEachPixel([](float& total, float value) { total += value; }, sum, frame);
}

}  // namespace

void SearchAllDoses(CSearch& search, const FindMethod& method, PerPass<MapView> maps) {
  CAllDosesSearch(search, method).Run(maps);
}

}  // namespace fpdcalib
