/*
 * Simulates the detector and the scenes in front of it, and measures how well a corrected frame
 * matches its scene. The constructor draws a fixed dark level and gain for each pixel and then
 * spoils some of them; Expose applies both to a scene and adds fresh noise. Every random number
 * comes from one generator with a fixed seed, so each run sees the same panel. Adding or
 * reordering draws changes the panel and all the noise after it.
 */
#include "panel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace demo {
namespace {

constexpr int kBlockWidth = 128;

constexpr size_t At(int y, int x) { return static_cast<size_t>(y) * kWidth + x; }

/// 1 inside a circle and 0 outside, with an edge a few pixels wide.
double Disc(double dy, double dx, double radius) {
  // On the circle itself the value is 0.5; it reaches 1 at 1.5 pixels inside and 0 at 1.5 pixels
  // outside.
  return std::clamp((radius - std::sqrt(dy * dy + dx * dx)) / 3 + 0.5, 0.0, 1.0);
}

double Transmission(int y, int x) {
  double absorbed = 0.35 * Disc(y - 440, x - 512, 380);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 5; ++column) {
      // The contrast halves from row to row: 0.16, 0.08, 0.04, 0.02. The radius falls along each
      // row from 44 to 12.
      const double contrast = 0.16 / (1 << row);
      absorbed += contrast * Disc(y - 260 - 120 * row, x - 290 - 115 * column, 44 - 8 * column);
    }
  }
  // Integer division rounds toward zero, so columns 33 to 127 also give step 0; the test of `x`
  // below keeps them out of the wedge.
  const int step = (x - 128) / 96;
  // The wedge fades in from row 860 to 872 and out from 958 to 970.
  const double wedge = std::clamp(std::min(y - 860, 970 - y) / 12.0, 0.0, 1.0);
  if (x >= 128 && step < 8) absorbed += 0.07 * (step + 1) * wedge;
  return 1 - absorbed;
}

}  // namespace

Scene FlatField(double dose) { return Scene(kPixelCount, dose); }

Scene Phantom(double dose) {
  Scene scene(kPixelCount);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) scene[At(y, x)] = dose * Transmission(y, x);
  }
  return scene;
}

Scene BehindGrid(Scene scene) {
  constexpr double kCyclesPerPixel = 0.3;
  for (size_t i = 0; i < kPixelCount; ++i) {
    const auto x = static_cast<double>(i % kWidth);
    // The strips modulate the dose by 5 % either way, and the pattern repeats every 10 columns.
    scene[i] *= 1 + 0.05 * std::sin(2 * std::numbers::pi * kCyclesPerPixel * x);
  }
  return scene;
}

Panel::Panel() : dark_(kPixelCount), gain_(kPixelCount), bad_(kPixelCount) {
  double blockDark = 0;
  double blockGain = 0;
  for (int x = 0; x < kWidth; ++x) {
    // Every 128 columns a new block begins, eight in all, and its levels must be drawn before its
    // columns use them.
    if (x % kBlockWidth == 0) {
      blockDark = 1800 + 400 * Uniform();
      blockGain = 0.9 + 0.2 * Uniform();
    }
    const double columnDark = blockDark + 40 * Normal();
    const double columnGain = blockGain + 0.01 * Normal();
    for (int y = 0; y < kHeight; ++y) {
      dark_[At(y, x)] = columnDark + 0.2 * y + 30 * Normal();
      gain_[At(y, x)] = columnGain * (1.05 - 0.1 * y / kHeight) + 0.015 * Normal();
    }
  }
  // Comes last, because Spoil scales and shifts the values drawn above.
  PlantDefects();
}

void Panel::PlantDefects() {
  for (int i = 0; i < 300; ++i) {
    const auto y = static_cast<int>(Uniform() * kHeight);
    const auto x = static_cast<int>(Uniform() * kWidth);
    switch (i % 3) {
      case 0:
        Spoil(y, x, 0, 0);  // Dead.
        break;
      case 1:
        Spoil(y, x, 0.4, 0);  // Weak.
        break;
      default:
        Spoil(y, x, 1, 50000);  // Hot.
    }
  }
  // A dead cluster of 3 by 3 pixels, in rows 700 to 702 and columns 60 to 62.
  for (int i = 0; i < 9; ++i) Spoil(700 + i / 3, 60 + i % 3, 0, 0);
  for (int x = 0; x < kWidth; ++x) Spoil(333, x, 0, 0);
  for (int y = 0; y < kHeight; ++y) Spoil(y, 707, 0, 0);
}

void Panel::Spoil(int y, int x, double gain, double extraDark) {
  gain_[At(y, x)] *= gain;
  dark_[At(y, x)] += extraDark;
  // Records the truth that IsBad answers with. DisturbRow leaves it alone, so a disturbed row does
  // not count as bad.
  bad_[At(y, x)] = true;
}

void Panel::DisturbRow(int row, double counts) {
  for (int x = 0; x < kWidth; ++x) dark_[At(row, x)] += counts;
}

Pixels Panel::Expose(const Scene& scene) {
  constexpr double kReadVariance = 25;
  constexpr double kVariancePerCount = 0.02;
  Pixels frame(kPixelCount);
  for (size_t i = 0; i < kPixelCount; ++i) {
    const double signal = gain_[i] * scene[i];
    // At a signal of 20000 the variance is 425, a deviation of about 21 counts or 0.1 %. Without
    // signal it is 5 counts.
    const double noise = std::sqrt(kReadVariance + kVariancePerCount * signal) * Normal();
    // The clamp makes hot pixels saturate, and it is required: converting a double outside the
    // range of uint16_t is undefined.
    frame[i] = static_cast<uint16_t>(std::clamp(dark_[i] + signal + noise, 0.0, 65535.0));
  }
  return frame;
}

// The standard distributions differ between platforms; these two do not.
double Panel::Uniform() { return static_cast<double>(random_() >> 11) * 0x1p-53; }

// Adds four uniform numbers cut from one draw. Their sum has mean 2 and variance 1/3, so shifting
// and scaling by the root of 3 gives mean 0 and variance 1. No value lies beyond about 3.46.
double Panel::Normal() {
  const uint64_t bits = random_();
  double sum = 0;
  for (int shift = 0; shift < 64; shift += 16) sum += static_cast<uint16_t>(bits >> shift);
  return (sum / 65535 - 2) * std::numbers::sqrt3;
}

double ErrorPercent(const Pixels& frame, const Scene& scene, int firstRow, int lastRow) {
  const double sceneMean = std::reduce(scene.begin(), scene.end()) / kPixelCount;
  const double frameMean = std::accumulate(frame.begin(), frame.end(), 0.0) / kPixelCount;
  double covariance = 0;
  double variance = 0;
  for (size_t i = 0; i < kPixelCount; ++i) {
    covariance += (scene[i] - sceneMean) * (frame[i] - frameMean);
    variance += (scene[i] - sceneMean) * (scene[i] - sceneMean);
  }
  // The slope of the least-squares line from scene to frame. A frame equal to half the scene plus
  // 100 gives 0.5 and no error. A uniform scene has no variance and cannot be used here.
  const double contrast = covariance / variance;

  // The fit uses the whole frame, but only these rows are scored. `lastRow` is included, so equal
  // arguments select a single row.
  const size_t begin = At(firstRow, 0);
  const size_t end = At(lastRow + 1, 0);
  double squares = 0;
  for (size_t i = begin; i < end; ++i) {
    const double error = (frame[i] - frameMean) / contrast - (scene[i] - sceneMean);
    squares += error * error;
  }
  return 100 * std::sqrt(squares / static_cast<double>(end - begin)) / sceneMean;
}

}  // namespace demo
