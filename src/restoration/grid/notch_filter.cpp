// Each line is padded with zeros, transformed, multiplied by 1 - exp(-(x - f)^2 / DropRange) for
// every notch frequency f, and transformed back, all in single precision.
#include "restoration/grid/notch_filter.h"

#include <algorithm>
#include <cmath>

namespace fpdcalib::grid {
namespace {

/// The gain at frequency 0 is the brightness of the frame. A notch so low or so wide that it would
/// take that gain below this is not applied. The lowest notch of the default settings leaves 0.9.
constexpr float kLeastBrightness = 0.8F;

// Values other than 2 and 3, unknown ones included, repeat the end pixel.
EdgeRule BorderEdgeRule(int borderMethod) {
  if (borderMethod == 2) return EdgeRule::MirrorWithEnd;
  return borderMethod == 3 ? EdgeRule::MirrorWithoutEnd : EdgeRule::Replicate;
}

}  // namespace

// The filter length bounds the work: a line with its two borders must fit in it, as bordered_ and
// the transform hold no more. With a length of 4096 the transform has 2049 bins and notchFilter_
// 2048 gains, so the highest bin passes unscaled.
CNotchFilter::CNotchFilter(const GridSettings& settings)
    : params_(settings.params),
      border_(settings.border),
      walker_(settings.region.Height()),
      transform_(settings.filterLength),
      notchFilter_(settings.filterLength / 2),
      bordered_(settings.filterLength) {
  // The moving mean needs a window of at least one pixel. Without a reference, lines are filtered
  // as plain pixels.
  if (params_.RingingMethod != 0 && params_.MagicNum > 0) {
    reference_.emplace(params_, settings.filterLength);
  }
}

void CNotchFilter::SuppressGridLines(FrameView region, const GridPattern& pattern) {
  if (!BuildNotchFilter(std::span(pattern.notchFrequencies).first(2))) return;
  // Source and target are the same line, which works because FilterLine copies the whole source
  // into the transform before it writes a pixel.
  walker_.ForEachLine(region, pattern.direction,
                      [&](std::span<uint16_t> line) { FilterPixels(line, line); });
}

void CNotchFilter::SuppressGridLinesWithBorder(FrameView region, const GridPattern& pattern) {
  if (!BuildNotchFilter(pattern.notchFrequencies)) return;
  // One spike switches the whole frame to ratios, so that neighbouring lines stay alike.
  const bool ratioMode = reference_ && HasSpike(region, pattern.direction);
  walker_.ForEachLine(region, pattern.direction, [&](std::span<uint16_t> line) {
    if (ratioMode) {
      FilterRatios(WithBorder(line), line);
    } else {
      FilterPixels(WithBorder(line), line);
    }
  });
}

bool CNotchFilter::BuildNotchFilter(std::span<const float> frequencies) {
  // DropRange is the divisor in the exponent below.
  if (params_.DropRange == 0) return false;
  const double spacing = 1.0 / static_cast<double>(2 * notchFilter_.size() - 2);
  std::ranges::fill(notchFilter_, 1.0F);
  bool notched = false;
  for (const float frequency : frequencies) {
    const auto gain = [&](size_t bin) {
      const double distance = static_cast<double>(bin) * spacing - frequency;
      return static_cast<float>(1 - std::exp(-(distance * distance) / params_.DropRange));
    };
    // The gain at bin 0 is the product over the notches applied so far, so their order counts. If
    // three notches would each leave 0.9, the first two bring it to 0.81 and the third, at 0.729,
    // is skipped. A later notch of higher frequency may still fit, so the loop goes on.
    if (frequency <= 0 || notchFilter_[0] * gain(0) < kLeastBrightness) continue;
    for (size_t bin = 0; bin < notchFilter_.size(); ++bin) notchFilter_[bin] *= gain(bin);
    notched = true;
  }
  return notched;
}

bool CNotchFilter::HasSpike(ConstFrameView region, Direction direction) {
  bool found = false;
  walker_.ForEachLine(region, direction, [&](std::span<const uint16_t> line) {
    // After the first spike no more references are computed, though the walk still visits the
    // remaining lines.
    found = found || reference_->Compute(WithBorder(line));
  });
  return found;
}

// The result is a view of bordered_ and lasts until the next call. A line of 1000 pixels with a
// border of 50 becomes 1100 samples.
std::span<const uint16_t> CNotchFilter::WithBorder(std::span<const uint16_t> line) {
  const std::span<uint16_t> bordered = std::span(bordered_).first(line.size() + 2 * border_);
  ExtendLine(line, border_, BorderEdgeRule(params_.BorderMethod), bordered);
  return bordered;
}

void CNotchFilter::FilterPixels(std::span<const uint16_t> source, std::span<uint16_t> line) {
  FilterLine(
      source.size(), [&](size_t k) { return static_cast<float>(source[k]); },
      [](size_t, float value) { return value; }, line);
}

// Dividing by the reference flattens a spike before the notches can ring on it, and multiplying
// afterwards brings it back. The added 1 keeps the divisor above zero where the reference is
// black.
void CNotchFilter::FilterRatios(std::span<const uint16_t> source, std::span<uint16_t> line) {
  reference_->Compute(source);
  const std::span<const float> reference = reference_->Values();
  FilterLine(
      source.size(), [&](size_t k) { return static_cast<float>(source[k]) / (reference[k] + 1); },
      [&](size_t k, float ratio) { return ratio * (reference[k] + 1); }, line);
}

template <class Sample, class Restore>
void CNotchFilter::FilterLine(size_t count, Sample sample, Restore restore,
                              std::span<uint16_t> line) {
  const std::span<float> samples = transform_.Samples();
  for (size_t k = 0; k < count; ++k) samples[k] = sample(k);
  // The buffer still holds the output of the previous line, which would otherwise leak into this
  // one.
  std::ranges::fill(samples.subspan(count), 0.0F);
  transform_.Filter(notchFilter_);
  const size_t border = (count - line.size()) / 2;
  const auto scale = static_cast<float>(samples.size());
  for (size_t i = 0; i < line.size(); ++i) {
    // restore gets the position in the source, border included, because the reference is indexed
    // that way.
    line[i] = RoundToPixel(restore(border + i, samples[border + i] / scale));
  }
}

}  // namespace fpdcalib::grid
