// The search of methods 6 and 8, for panels with chamfered top corners. It looks at the first dose
// only and keeps all its frames in memory, because each test runs over all of them before the next.

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "base/saturate.h"
#include "defect/finder/find_methods.h"
#include "defect/finder/pass.h"

namespace fpdcalib {
namespace {

// Holds the frames of one dose between the steps. The calls build on each other: RunFirstPass
// leaves the gain and the key mean in the search and the summed differences in gainSum_.
// RunSecondPass needs all three and leaves its normalised frames in pairs_, which TestSegments
// then reads.
class CFirstDoseSearch {
 public:
  explicit CFirstDoseSearch(CSearch& search)
      : search_(search), cfg_(search.Config()), gainSum_(search.Allocate<float>()) {}

  void RunFirstPass(const CPass& pass);
  void RunSecondPass(const CPass& pass);
  void TestSegments(const CPass& pass);

 private:
  int Frames() const { return cfg_.framesPerDose[0]; }
  void LimitChamfer();
  void FillChamfer(FrameView frame) const;
  void LoadPairs(const CPass& pass);
  void TestGainImages(const CPass& pass);
  void FinishGain(const CPass& pass);

  /// Runs `test` on every pair and books it as `step`.
  template <class Test>
  void RunStep(const CPass& pass, Step step, Test test) {
    // Numbers start at 1 and follow the order of pairs_, so they match the numbers of the files.
    int frameNumber = 0;
    for (FramePair& pair : pairs_) pass.Count(step, ++frameNumber, test(pair));
  }

  CSearch& search_;
  DefectFindConfig& cfg_;
  std::vector<FramePair> pairs_;
  ImageView<float> gainSum_;  ///< Of light - dark + base, unclamped.
};

int MarkAmongUnmarked(const CPass& pass, ConstFrameView image, int weakCut) {
  return pass.MedianSigma(image, {pass.WeakCut(weakCut), PixelChoice::Unmarked});
}

// The int64_t start value makes std::accumulate add in 64 bits. A frame of 3072 x 3072 pixels at
// 1000 already sums to about 9.4e9, more than 32 bits hold.
int64_t SumOf(ConstFrameView frame) {
  return std::accumulate(frame.Pixels().begin(), frame.Pixels().end(), int64_t{0});
}

// Writes the limited values back into the record, so a second call changes nothing. At width 1000
// and height 800 a length of 600 becomes min(600, 499, 800) = 499. The replacement area, if the
// configured one does not fit the frame, then spans columns 499 to 500 and rows 0 to 499. The -1
// is what leaves columns between the two corners.
void CFirstDoseSearch::LimitChamfer() {
  const Size size = cfg_.ReducedSize();
  if (cfg_.chamferLength > 0) {
    cfg_.chamferLength = std::min({cfg_.chamferLength, size.width / 2 - 1, size.height});
  }
  if (Rect::Of(size).Contains(cfg_.chamferReplaceArea)) return;
  const int chamfer = std::max(cfg_.chamferLength, 0);
  cfg_.chamferReplaceArea = {chamfer, 0, size.width - chamfer - 1,
                             std::min(chamfer, size.height - 1)};
}

void CFirstDoseSearch::FillChamfer(FrameView frame) const {
  ComputeLineMedians(frame, cfg_.chamferLength, cfg_.chamferReplaceArea);
}

// Reads the whole dose anew for each pass, since the second needs raw light frames to normalise.
// That needs the gain and key mean of the first pass.
void CFirstDoseSearch::LoadPairs(const CPass& pass) {
  LimitChamfer();
  // Releases the frames of the first pass before the second set is read.
  pairs_.clear();
  search_.ForEachPair(1, Frames(), [&](FramePair& pair, int) {
    // Comes before the filling, so that the medians are taken from normalised pixels and are not
    // scaled afterwards.
    if (!pass.IsFirst()) search_.Normalise(pair, 0);
    FillChamfer(pair.Light());
    FillChamfer(pair.Dark());
    pairs_.push_back(std::move(pair));
  });
}

void CFirstDoseSearch::RunFirstPass(const CPass& pass) {
  LoadPairs(pass);
  // Each step finishes all frames before the next begins. A pixel that fails the hard cut in the
  // last frame is thus already left out of the statistics of the first frame in WeakCut1.
  RunStep(pass, Step::HardCut,
          [&](FramePair& pair) { return pass.HardCut(pair.Light(), pair.Dark()); });
  RunStep(pass, Step::Response, [&](FramePair& pair) {
    return pass.Response(pair.Light(), pair.Dark(), cfg_.isProduct11);
  });
  RunStep(pass, Step::WeakCut1,
          [&](FramePair& pair) { return MarkAmongUnmarked(pass, pair.Dark(), 1); });
  RunStep(pass, Step::WeakCut2,
          [&](FramePair& pair) { return MarkAmongUnmarked(pass, pair.Light(), 2); });
  TestGainImages(pass);
  FinishGain(pass);
}

void CFirstDoseSearch::TestGainImages(const CPass& pass) {
  const auto subtract = [base = int64_t{cfg_.baseValue}](uint16_t& gain, float& sum, int light,
                                                         int dark) {
    // The sum keeps what the clamped pixel loses: light 100, dark 130 and base 20 add -10 here,
    // while the gain image gets 0.
    sum += static_cast<float>(light - dark + base);
    gain = ClampPixel(light - dark + base);
  };
  const FrameView gain = search_.Allocate<uint16_t>();
  int frameNumber = 0;
  for (FramePair& pair : pairs_) {
    ++frameNumber;
    search_.ForEachPixel(subtract, gain, gainSum_, pair.Light(), search_.Subtrahend(pair));
    pass.Count(Step::WeakCut3, frameNumber, MarkAmongUnmarked(pass, gain, 3));
    pass.Count(Step::WeakCut6, frameNumber, pass.TrimmedSigma(pair.Dark(), 6));
  }
}

// Works without the base value, unlike gainSum_. The key mean is the average difference over all
// pixels of all frames, marked ones included: two frames of 4 pixels whose differences sum to 8000
// give 1000.
void CFirstDoseSearch::FinishGain(const CPass& pass) {
  int64_t sum = 0;
  for (FramePair& pair : pairs_) {
    search_.AddToGain(pair);
    sum += SumOf(pair.Light()) - SumOf(search_.Subtrahend(pair));
  }
  search_.FinishGain(Frames());
  const double pixels = static_cast<double>(pass.Marks().GetSize().Area()) * Frames();
  const auto keyMean = static_cast<float>(static_cast<double>(sum) / pixels);
  search_.SetKeyMean(keyMean);
  cfg_.stepCount[static_cast<int>(Step::KeyMean)] = SaturateCast<int32_t>(keyMean * 10000);
}

void CFirstDoseSearch::RunSecondPass(const CPass& pass) {
  LoadPairs(pass);
  RunStep(pass, Step::HardCut, [&](FramePair& pair) { return pass.HardCut(pair.Light(), {}); });

  const FrameView meanGain = search_.Allocate<uint16_t>();
  const auto average = [frames = static_cast<float>(Frames())](uint16_t& mean, float sum) {
    // Adding one half before the cut rounds to the nearest value: a sum of 301 over 2 frames gives
    // 151. Negative means become 0.
    mean = TruncateToPixel(sum / frames + 0.5F);
  };
  search_.ForEachPixel(average, meanGain, gainSum_);
  // One mean image stands for all frames, so its marks are booked once, under frame 1.
  pass.Count(Step::WeakCut1, 1,
             pass.MedianSigma(meanGain, {pass.WeakCut(1), PixelChoice::NonZero}));

  RunStep(pass, Step::WeakCut2, [&](FramePair& pair) {
    return pass.RobustSigma(pair.Light(), {.factors = pass.WeakCut(2), .doubleAtCorners = true},
                            kSecondPassCells);
  });
  RunStep(pass, Step::WeakCut3,
          [&](FramePair& pair) { return MarkAmongUnmarked(pass, pair.Light(), 3); });
}

void CFirstDoseSearch::TestSegments(const CPass& pass) {
  // The keys of this test borrow the fields of WeakCut4.
  const WeakCut& cut = cfg_.GetWeakCut(4, pass.Index());
  const auto test = [&](ConstFrameView image, float segmentFactor) -> int64_t {
    return MarkLineStatOutliersU16B(pass.Marks(), image,
                                    {cut.min, cfg_.segmentLength, segmentFactor});
  };
  // Reads the raw pairs again, because Normalise has overwritten the light frames in pairs_. All
  // three images share the factor `min`, but each has a segment factor of its own.
  search_.ForEachPair(1, Frames(), [&](FramePair& raw, int frameNumber) {
    FramePair& normalised = pairs_[frameNumber - 1];
    FillChamfer(raw.Light());
    // The three counts are added in 64 bits and limited to an int only when booked.
    const int64_t marked = test(normalised.Dark(), cut.max) +
                           test(normalised.Light(), cut.edgeMax) + test(raw.Light(), cut.edgeMin);
    pass.Count(Step::WeakCut4, frameNumber, SaturateCast<int>(marked));
  });
}

}  // namespace

// The passes must run in this order. The segment test marks into the map of the second pass.
void SearchFirstDose(CSearch& search, const FindMethod& method, PerPass<MapView> maps) {
  const BlockRules rules{.edgeBlocks = false};
  const CPass secondPass(search, 1, maps[1], rules);
  CFirstDoseSearch dose(search);
  dose.RunFirstPass(CPass(search, 0, maps[0], rules));
  dose.RunSecondPass(secondPass);
  if (method.lineTest == LineTest::Segments) dose.TestSegments(secondPass);
}

}  // namespace fpdcalib
