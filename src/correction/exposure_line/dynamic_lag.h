// A recursive lag filter for frame sequences. The residue of a frame decays as a sum of two
// exponentials of its age: one pair for the most recent frames, which are kept in a ring, and
// another for all older ones, which are folded into two running sums.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/image.h"

namespace fpdcalib {

/// A residue of the sum of weights[i] x exp(rates[i] x age), with the age in frames.
struct LagDecay {
  std::array<double, 2> rates{};
  std::array<double, 2> weights{};
};

struct DynLagCoefficients {
  LagDecay recent;
  LagDecay old;
};

/// What the filter remembers between the frames of one sequence.
struct DynLagState {
  /// `keyFrames` (0 or more) is the greatest age that counts as recent.
  DynLagState(Size size, int keyFrames);

  /// The last `keyFrames` + 1 corrected frames, unrounded.
  std::vector<Image<double>> ring;
  /// One running sum for each exponential.
  std::array<Image<double>, 2> sums;
};

/// Subtracts the residues of the earlier frames. `frameIndex` counts from 0, which starts a new
/// sequence; `frame` has the size of `state`.
void ApplyDynLagCorrection(FrameView frame, DynLagState& state, int frameIndex,
                           const DynLagCoefficients& coefficients, uint16_t fullScale);

}  // namespace fpdcalib
