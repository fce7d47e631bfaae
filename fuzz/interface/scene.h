// What the fuzzed panel sees. Frames follow from a few choices: bytes taken as pixels would be
// noise, in which no search finds anything.
#pragma once

#include <algorithm>
#include <random>

#include "base/image.h"
#include "support/frames.h"
#include "support/input.h"

namespace fpdcalib::fuzz {

/// A share of single pixels, with some clusters and lines.
inline Map ChooseDefects(Input& input, Size size) {
  test::Random random(input.Byte());
  // On a large frame, the patch search would take seconds for so many.
  const int perMille =
      std::min(input.Pick({10, 0, 50, 300, 900}), static_cast<int>(1'000'000 / size.Area()));
  Map map = test::MakeImage<uint8_t>(
      size, [&](int, int) { return random.Between(0, 999) < perMille ? 255 : 0; });
  for (int count = input.Between(0, 7); count > 0; --count) {
    const int left = random.Between(-2, size.width);
    const int top = random.Between(-2, size.height);
    Rect area{left, top, left + random.Between(0, 7), top + random.Between(0, 7)};
    const int shape = random.Between(0, 3);
    if (shape == 0) area = {0, top, size.width, top + random.Between(0, 2)};
    if (shape == 1) area = {left, 0, left + random.Between(0, 2), size.height};
    area = Intersect(area, Rect::Of(size));
    for (int y = area.top; y <= area.bottom; ++y) {
      for (int x = area.left; x <= area.right; ++x) map(y, x) = 255;
    }
  }
  return map;
}

class Scene {
 public:
  Scene(Input& input, Size size)
      : defects_(ChooseDefects(input, size)),
        darkLevel_(input.Pick({1000, 1000, 1000, 0, 16000, 65535})),
        noise_(input.Pick({8, 8, 0, 500, 65535})),
        defectLevel_(input.Pick({0, 65535, 3000})),
        gridStep_(input.Pick({Size{0, 0}, Size{1, 0}, Size{0, 1}})) {}

  /// `dose` counts above the dark level, with the shadows of a grid.
  Frame Shoot(int dose) {
    return test::MakeImage(defects_.GetSize(), [&](int y, int x) {
      if (defects_(y, x) != 0 && dose > 0) return defectLevel_;
      const int shadow = (x * gridStep_.width + y * gridStep_.height) % 3 * dose / 16;
      return std::clamp(darkLevel_ + dose - shadow + static_cast<int>(random_() % (noise_ + 1)), 0,
                        65535);
    });
  }

 private:
  Map defects_;
  int darkLevel_;
  int noise_;
  int defectLevel_;
  Size gridStep_;
  std::minstd_rand random_;
};

}  // namespace fpdcalib::fuzz
