// Frames with a planted grid, and the measure of what is left of it.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <vector>

#include "restoration/grid/grid_pattern.h"
#include "support/frames.h"

namespace fpdcalib::test {

inline constexpr double kLevel = 10000;

struct Wave {
  double frequency;  ///< Cycles per pixel.
  double amplitude = 500;
};

/// `waves` along the lines of `direction`, on kLevel with uniform noise of plus and minus `noise`.
inline Frame Stripes(Size size, grid::Direction direction, const std::vector<Wave>& waves,
                     int noise = 20) {
  Random random;
  return MakeImage(size, [&](int y, int x) {
    const int position = direction == grid::Direction::Rows ? x : y;
    double value = kLevel + random.Between(-noise, noise);
    for (const Wave& wave : waves) {
      value += wave.amplitude * std::cos(2 * std::numbers::pi * wave.frequency * position);
    }
    return std::round(value);
  });
}

inline double Mean(const Frame& frame) {
  const std::span<const uint16_t> pixels = frame.Pixels();
  return std::accumulate(pixels.begin(), pixels.end(), 0.0) / static_cast<double>(pixels.size());
}

/// Amplitude of the wave of `frequency` along `direction`, weighted away from the line ends.
inline double Amplitude(const Frame& frame, grid::Direction direction, double frequency) {
  const bool alongRows = direction == grid::Direction::Rows;
  const int length = alongRows ? frame.Width() : frame.Height();
  const double mean = Mean(frame);
  std::complex<double> sum;
  double weights = 0;
  for (int i = 0; i < length; ++i) {
    const double weight = std::pow(std::sin(std::numbers::pi * i / length), 4);
    const auto phasor = std::polar(weight, 2 * std::numbers::pi * frequency * i);
    for (int line = 0; line < (alongRows ? frame.Height() : frame.Width()); ++line) {
      sum += phasor * ((alongRows ? frame(line, i) : frame(i, line)) - mean);
      weights += weight;
    }
  }
  return 2 * std::abs(sum) / weights;
}

inline Frame Turned(const Frame& frame) {
  return MakeImage({frame.Height(), frame.Width()}, [&](int y, int x) { return frame(x, y); });
}

}  // namespace fpdcalib::test
