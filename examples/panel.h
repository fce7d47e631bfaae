// A simulated flat panel, and something to look at with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace demo {

inline constexpr int kWidth = 1024;
inline constexpr int kHeight = 1024;
inline constexpr size_t kPixelCount = size_t{kWidth} * kHeight;

using Pixels = std::vector<uint16_t>;

/// What reaches each pixel, in the counts that a perfect panel would give.
using Scene = std::vector<double>;

Scene FlatField(double dose);

/// A disc with rows of inserts of falling size and contrast, and a step wedge.
Scene Phantom(double dose);

/// `scene` behind the strips of an anti-scatter grid.
Scene BehindGrid(Scene scene);

/// Has an uneven dark level and gain, read-out blocks that differ, noise, and bad pixels and lines.
class Panel {
 public:
  Panel();

  Pixels Expose(const Scene& scene);

  bool IsBad(size_t pixel) const { return bad_[pixel]; }

  /// From now on this row reads too high, as when its gate line picks up interference.
  void DisturbRow(int row, double counts);

 private:
  void PlantDefects();
  void Spoil(int y, int x, double gain, double extraDark);
  double Uniform();
  double Normal();

  std::mt19937_64 random_{2026};
  std::vector<double> dark_;
  std::vector<double> gain_;
  std::vector<bool> bad_;
};

/// The root mean square by which `frame` differs from `scene` in the rows `firstRow` to `lastRow`,
/// in percent of the scene's mean. Brightness and contrast do not count: they are fitted first.
double ErrorPercent(const Pixels& frame, const Scene& scene, int firstRow = 0,
                    int lastRow = kHeight - 1);

}  // namespace demo
