// Each line is padded with zeros, transformed, multiplied by 1 - exp(-(x - f)^2 / DropRange) for
// every notch frequency f, and transformed back, all in single precision.
#include "restoration/grid/notch_filter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "restoration/grid/lines.h"
#include "restoration/grid/real_transform.h"
#include "restoration/grid/ringing_reference.h"

namespace fpdcalib::grid {
namespace {

/// The gain at frequency 0 is the brightness of the frame. A notch so low or so wide that it would
/// take that gain below this is not applied. The lowest notch of the default settings leaves 0.9.
constexpr float kLeastBrightness = 0.8F;

EdgeRule BorderEdgeRule(int borderMethod) {
  if (borderMethod == 2) return EdgeRule::MirrorWithEnd;
  return borderMethod == 3 ? EdgeRule::MirrorWithoutEnd : EdgeRule::Replicate;
}

struct NotchOptions {
  int maxNotches;
  int border;
  bool guardsAgainstRinging;
};

class CNotchFilter final : public IGridFilter {
 public:
  CNotchFilter(const GridSettings& settings, const NotchOptions& options)
      : params_(settings.params),
        notchCount_(std::clamp<int>(params_.MaxPeaks, 1, options.maxNotches)),
        border_(options.border),
        walker_(settings.region.Height()),
        transform_(settings.filterLength),
        notchFilter_(settings.filterLength / 2),
        bordered_(settings.filterLength) {
    if (options.guardsAgainstRinging) reference_.emplace(params_, settings.filterLength);
  }

  void SuppressGridLines(FrameView region, const GridPattern& pattern) override {
    if (!BuildNotchFilter(pattern.notchFrequencies)) return;
    // One spike switches the whole frame to ratios, so that neighbouring lines stay alike.
    const bool ratioMode = reference_ && HasSpike(region, pattern.direction);
    walker_.ForEachLine(region, pattern.direction, [&](std::span<uint16_t> line) {
      ratioMode ? FilterRatios(line) : FilterPixels(line);
    });
  }

 private:
  /// False when there is no notch to apply.
  bool BuildNotchFilter(const NotchFrequencies& frequencies) {
    if (params_.DropRange == 0) return false;
    const double spacing = 1.0 / static_cast<double>(2 * notchFilter_.size() - 2);
    std::ranges::fill(notchFilter_, 1.0F);
    bool notched = false;
    for (const float frequency : std::span(frequencies).first(notchCount_)) {
      const auto gain = [&](size_t bin) {
        const double distance = static_cast<double>(bin) * spacing - frequency;
        return static_cast<float>(1 - std::exp(-(distance * distance) / params_.DropRange));
      };
      if (frequency <= 0 || notchFilter_[0] * gain(0) < kLeastBrightness) continue;
      for (size_t bin = 0; bin < notchFilter_.size(); ++bin) notchFilter_[bin] *= gain(bin);
      notched = true;
    }
    return notched;
  }

  bool HasSpike(ConstFrameView region, Direction direction) {
    bool found = false;
    walker_.ForEachLine(region, direction, [&](std::span<const uint16_t> line) {
      found = found || reference_->Compute(WithBorder(line));
    });
    return found;
  }

  std::span<const uint16_t> WithBorder(std::span<const uint16_t> line) {
    const std::span<uint16_t> bordered = std::span(bordered_).first(line.size() + 2 * border_);
    ExtendLine(line, border_, BorderEdgeRule(params_.BorderMethod), bordered);
    return bordered;
  }

  void FilterPixels(std::span<uint16_t> line) {
    const std::span<const uint16_t> pixels = WithBorder(line);
    FilterLine(
        line, [&](size_t k) { return static_cast<float>(pixels[k]); },
        [](size_t, float value) { return value; });
  }

  void FilterRatios(std::span<uint16_t> line) {
    const std::span<const uint16_t> pixels = WithBorder(line);
    reference_->Compute(pixels);
    const std::span<const float> reference = reference_->Values();
    FilterLine(
        line, [&](size_t k) { return static_cast<float>(pixels[k]) / (reference[k] + 1); },
        [&](size_t k, float ratio) { return ratio * (reference[k] + 1); });
  }

  /// Filters sample(k) and stores restore(k, filtered), where k counts along the bordered line.
  template <class Sample, class Restore>
  void FilterLine(std::span<uint16_t> line, Sample sample, Restore restore) {
    const std::span<float> samples = transform_.Samples();
    const size_t border = border_;
    const size_t count = line.size() + 2 * border;
    for (size_t k = 0; k < count; ++k) samples[k] = sample(k);
    std::ranges::fill(samples.subspan(count), 0.0F);
    transform_.Filter(notchFilter_);
    const auto scale = static_cast<float>(samples.size());
    for (size_t i = 0; i < line.size(); ++i) {
      line[i] = RoundToPixel(restore(border + i, samples[border + i] / scale));
    }
  }

  const GridModuleParams& params_;
  int notchCount_;
  int border_;
  CLineWalker walker_;
  CRealTransform<float> transform_;
  std::vector<float> notchFilter_;  ///< The gain of every bin but the highest.
  std::vector<uint16_t> bordered_;
  std::optional<CRingingReference> reference_;
};

}  // namespace

std::unique_ptr<IGridFilter> MakePlainFilter(const GridSettings& settings) {
  return std::make_unique<CNotchFilter>(
      settings, NotchOptions{.maxNotches = 2, .border = 0, .guardsAgainstRinging = false});
}

std::unique_ptr<IGridFilter> MakeBorderedFilter(const GridSettings& settings) {
  const GridModuleParams& params = settings.params;
  return std::make_unique<CNotchFilter>(
      settings,
      NotchOptions{.maxNotches = kNoFrequencies.size(),
                   .border = settings.border,
                   .guardsAgainstRinging = params.RingingMethod != 0 && params.MagicNum > 0});
}

}  // namespace fpdcalib::grid
