/*
 * Removes from each frame the residue that earlier corrected frames left in it. Frame 0 resets the
 * state and passes unchanged. Until the ring is full, the two running sums carry the recent decay;
 * after that, each call first moves the oldest frame into the sums, which then carry the old
 * decay, and weights the frames still in the ring one by one. The steps rely on the state left by
 * the previous call, so frames must come in order without gaps.
 */
#include "correction/exposure_line/dynamic_lag.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/saturate.h"

namespace fpdcalib {
namespace {

uint16_t RoundPixel(double value, uint16_t fullScale) {
  return value <= 0.5 ? 0 : ClampPixel(value + 0.5, fullScale);
}

/// What is left of each exponential after `age` frames, without its weight.
std::array<double, 2> Remainders(const LagDecay& decay, int age) {
  // The rates enter with their sign, so a residue that fades needs negative ones: a rate of -0.1
  // leaves exp(-0.2), about 0.82, after 2 frames.
  return {std::exp(age * decay.rates[0]), std::exp(age * decay.rates[1])};
}

/// The ring slot of frame `index`.
std::span<double> Slot(DynLagState& state, int index) {
  // With 4 slots, frame 5 takes slot 1, which held frame 1.
  return state.ring[index % state.ring.size()].Pixels();
}

/// While every earlier frame is recent, the running sums can carry the recent decay.
void CorrectWhileRingFills(std::span<const uint16_t> pixels, DynLagState& state, int frameIndex,
                           const LagDecay& decay) {
  const std::array<double, 2> remainders = Remainders(decay, 1);
  const std::span<const double> previous = Slot(state, frameIndex - 1);
  const std::span<double> corrected = Slot(state, frameIndex);
  std::ranges::copy(pixels, corrected.begin());
  for (const int term : {0, 1}) {
    const std::span<double> sum = state.sums[term].Pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
      // The recursion ages all earlier frames by one step at once. At frame 2 the sum is r x c0 +
      // c1, and the further factor r below gives r² x c0 + r x c1, each frame weighted by its own
      // age.
      sum[i] = remainders[term] * sum[i] + previous[i];
      corrected[i] -= decay.weights[term] * remainders[term] * sum[i];
    }
  }
}

/// Moves the frame whose slot is due into the running sums, which from now on carry the old decay.
void RetireOldestFrame(DynLagState& state, int frameIndex, const LagDecay& decay,
                       uint16_t fullScale) {
  const std::array<double, 2> remainders = Remainders(decay, 1);
  const std::span<const double> oldest = Slot(state, frameIndex);
  const bool isFirst = frameIndex == std::ssize(state.ring);
  for (const int term : {0, 1}) {
    const std::span<double> sum = state.sums[term].Pixels();
    for (size_t i = 0; i < sum.size(); ++i) {
      // The first retirement overwrites the sums, which until then held the recent decay. Frame 0
      // needs no rounding, as it was stored from whole pixel values.
      sum[i] = isFirst ? oldest[i] : remainders[term] * sum[i] + RoundPixel(oldest[i], fullScale);
    }
  }
}

void CorrectWithFullRing(std::span<const uint16_t> pixels, DynLagState& state, int frameIndex,
                         const DynLagCoefficients& coefficients) {
  const int keyFrames = static_cast<int>(state.ring.size()) - 1;

  // The retired frame's slot first collects the residues of the recent frames.
  const std::span<double> slot = Slot(state, frameIndex);
  std::ranges::fill(slot, 0);
  // Age `keyFrames` + 1 would be the slot being written, whose frame is already in the sums.
  for (int age = keyFrames; age >= 1; --age) {
    const LagDecay& decay = coefficients.recent;
    const std::array<double, 2> remainders = Remainders(decay, age);
    const double weight = decay.weights[0] * remainders[0] + decay.weights[1] * remainders[1];
    const std::span<const double> earlier = Slot(state, frameIndex - age);
    for (size_t i = 0; i < slot.size(); ++i) slot[i] += weight * earlier[i];
  }

  const LagDecay& decay = coefficients.old;
  // The newest frame in the sums is `keyFrames` + 1 frames old: with 4 slots, frame 5 has just
  // retired frame 1, so the sums are aged by 4.
  const std::array<double, 2> remainders = Remainders(decay, keyFrames + 1);
  for (size_t i = 0; i < slot.size(); ++i) {
    const double oldResidue = decay.weights[0] * remainders[0] * state.sums[0].Pixels()[i] +
                              decay.weights[1] * remainders[1] * state.sums[1].Pixels()[i];
    slot[i] = pixels[i] - oldResidue - slot[i];
  }
}

}  // namespace

// The extra slot takes the frame being corrected while the `keyFrames` before it are still needed.
DynLagState::DynLagState(Size size, int keyFrames)
    : ring(keyFrames + 1, Image<double>(size)), sums{Image<double>(size), Image<double>(size)} {}

void ApplyDynLagCorrection(FrameView frame, DynLagState& state, int frameIndex,
                           const DynLagCoefficients& coefficients, uint16_t fullScale) {
  const std::span<uint16_t> pixels = frame.Pixels();
  if (frameIndex <= 0) {
    // The ring needs no clearing, since each slot is written again before it is read.
    for (Image<double>& sum : state.sums) FillPixels(sum.View(), 0);
    std::ranges::copy(pixels, state.ring.front().Data());
    return;
  }
  if (frameIndex < std::ssize(state.ring)) {
    CorrectWhileRingFills(pixels, state, frameIndex, coefficients.recent);
  } else {
    // Retiring must come first, because CorrectWithFullRing overwrites the slot of the oldest
    // frame.
    RetireOldestFrame(state, frameIndex, coefficients.old, fullScale);
    CorrectWithFullRing(pixels, state, frameIndex, coefficients);
  }
  std::ranges::transform(Slot(state, frameIndex), pixels.begin(),
                         [&](double value) { return RoundPixel(value, fullScale); });
}

}  // namespace fpdcalib
