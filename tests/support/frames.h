// Test images. Everything random here is the same on every platform.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>

#include "base/image.h"

namespace fpdcalib {

/// Lets GoogleTest show the top-left corner of an image.
template <class T>
void PrintTo(const Image<T>& image, std::ostream* out) {
  *out << image.Width() << " x " << image.Height();
  for (int y = 0; y < std::min(image.Height(), 12); ++y) {
    *out << "\n";
    for (int x = 0; x < std::min(image.Width(), 16); ++x) *out << " " << +image(y, x);
  }
}

namespace test {

class Random {
 public:
  explicit Random(uint32_t seed = 1) : engine_(seed) {}

  /// Uniform in low..high, both included.
  int Between(int low, int high) { return low + static_cast<int>(engine_() % (high - low + 1U)); }

  /// Close to normal, with mean 0 and standard deviation `sigma`.
  double Noise(double sigma) {
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += static_cast<double>(engine_()) / 0x1p32;
    return (sum - 6) * sigma;
  }

 private:
  std::mt19937 engine_;
};

/// An image whose pixel (y, x) is pixel(y, x).
template <class T = uint16_t, class Function>
Image<T> MakeImage(Size size, Function&& pixel) {
  Image<T> image(size);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) image(y, x) = static_cast<T>(pixel(y, x));
  }
  return image;
}

inline Frame RandomFrame(Size size, int low, int high, uint32_t seed = 1) {
  Random random(seed);
  return MakeImage(size, [&](int, int) { return random.Between(low, high); });
}

}  // namespace test
}  // namespace fpdcalib
