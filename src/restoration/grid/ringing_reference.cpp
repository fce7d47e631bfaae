/*
 * Builds, for one line at a time, a smooth curve by which the notch filter can divide. A moving
 * mean comes first. A walk along the line then compares pixels with that mean and, at a spike,
 * rewrites the curve with medians on both sides and a weighted mean in the middle. The walk needs
 * the finished mean of the same line, and reports whether it rewrote anything.
 */
#include "restoration/grid/ringing_reference.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "base/order_statistics.h"

namespace fpdcalib::grid {
namespace {

EdgeRule RingingEdgeRule(int ringingMethod) {
  switch (ringingMethod) {
    case 2:
      return EdgeRule::Zero;
    case 3:
      return EdgeRule::MirrorWithEnd;
    case 4:
      return EdgeRule::MirrorWithoutEnd;
    default:
      return EdgeRule::Replicate;
  }
}

/// A spike lifts the moving mean on both its sides. The walk replaces that stretch, out to three
/// normal pixels in a row, by running medians. It sees what it has written for earlier spikes.
class CSpikeWalk {
 public:
  // Beyond MagicNum / 2 pixels from a spike the moving mean no longer contains it, so reach_ goes
  // one pixel further. A MagicNum of 5 gives 3.
  CSpikeWalk(std::span<const uint16_t> line, std::span<float> reference,
             const GridModuleParams& params)
      : line_(line),
        reference_(reference),
        params_(params),
        last_(static_cast<int>(line.size()) - 1),
        reach_(params.MagicNum / 2 + 1) {}

  /// True when the reference was changed.
  bool Run() {
    for (int i = 0; i <= last_;) {
      i = Pixel(i) >= params_.SlopeRatio * reference_[i] ? FollowSpike(i) : i + 1;
    }
    return changed_;
  }

 private:
  /// Returns the position at which the walk goes on.
  int FollowSpike(int spike) {
    int next = spike + 1;
    if (const int lowest = std::max(3, spike - reach_); lowest < spike) {
      int k = spike - 1;
      while (k > lowest && !AreThreeNormal(k - 2)) --k;
      SetMedians(k - 1, spike - 1);
    }
    if (const int highest = std::min(last_ - 3, spike + reach_); highest > spike) {
      int k = spike + 1;
      while (k < highest && !AreThreeNormal(k)) ++k;
      SetMedians(spike + 1, k + 1);
      // With a spike at 100 and k stopped at 102, the medians fill 101 to 103 and the walk resumes
      // at 107, past the normal pixels 102 to 104.
      next = k + 5;
    }
    // An end pixel lacks a neighbour and keeps its moving mean. Between neighbours of 1000, a
    // spike of 5000 gives 200 + 3000 + 200 = 3400.
    if (spike > 0 && spike < last_) {
      Set(spike, 0.2 * line_[spike - 1] + 0.6 * line_[spike] + 0.2 * line_[spike + 1]);
    }
    return next;
  }

  float Pixel(int i) const { return line_[i]; }

  bool IsNormal(int i) const {
    return params_.SlopeLow * reference_[i] <= Pixel(i) &&
           Pixel(i) <= params_.SlopeHigh * reference_[i];
  }
  bool AreThreeNormal(int first) const {
    return IsNormal(first) && IsNormal(first + 1) && IsNormal(first + 2);
  }

  // The medians read the line and not the reference, so earlier corrections do not feed into them.
  void SetMedians(int first, int last) {
    for (int i = first; i <= last; ++i) {
      std::array<uint16_t, 5> window{};
      for (int k = 0; k < 5; ++k) window[k] = line_[std::clamp(i - 2 + k, 0, last_)];
      Set(i, SelectRank<uint16_t>(window, 2));
    }
  }

  void Set(int i, double value) {
    reference_[i] = static_cast<float>(value);
    changed_ = true;
  }

  std::span<const uint16_t> line_;
  std::span<float> reference_;
  const GridModuleParams& params_;
  int last_;
  int reach_;
  bool changed_ = false;
};

}  // namespace

CRingingReference::CRingingReference(const GridModuleParams& params, int longestLine)
    : params_(params),
      edgeRule_(RingingEdgeRule(params.RingingMethod)),
      extended_(longestLine + params.MagicNum),
      reference_(longestLine) {}

bool CRingingReference::Compute(std::span<const uint16_t> line) {
  Smooth(line);
  return CSpikeWalk(line, reference_, params_).Run();
}

void CRingingReference::Smooth(std::span<const uint16_t> line) {
  const int length = static_cast<int>(line.size());
  const int window = params_.MagicNum;
  const int before = window / 2;
  const std::span<uint16_t> extended = std::span(extended_).first(length + window);
  ExtendLine(line, before, edgeRule_, extended);

  int sum = std::accumulate(extended.begin(), extended.begin() + window, 0);
  for (int i = 0; i < length; ++i) {
    // Padding zeros are left out of the mean, which would otherwise sink at the ends. With 100
    // pixels and a window of 5, inside is 3 at i = 0.
    const int inside = std::min(i - before + window, length) - std::max(i - before, 0);
    const int count = edgeRule_ == EdgeRule::Zero ? inside : window;
    reference_[i] = static_cast<float>(static_cast<double>(sum) / count);
    // For the last pixel this reads the final extended sample, which is why the line is extended
    // by a full window.
    sum += extended[i + window] - extended[i];
  }
}

}  // namespace fpdcalib::grid
