/*
 * Stretches a frame's contrast to 8 bits and writes it as a grey PNG through a stream. The encoder
 * hands its output to a callback, so the path is opened by the standard library.
 */
#include "picture.h"

#include <algorithm>
#include <fstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace demo {

void WritePicture(const Pixels& frame, const std::filesystem::path& path) {
  Pixels sorted = frame;
  std::ranges::sort(sorted);
  // About 0.5 % of the pixels, 5242 of them, lie below black, and as many above white.
  const int black = sorted[kPixelCount / 200];
  // At least 1, so that a uniform frame does not divide by zero.
  const int range = std::max(sorted[kPixelCount - kPixelCount / 200] - black, 1);
  std::vector<uint8_t> grey(kPixelCount);
  std::ranges::transform(frame, grey.begin(), [&](int pixel) {
    return static_cast<uint8_t>(std::clamp((pixel - black) * 255 / range, 0, 255));
  });

  std::ofstream file(path, std::ios::binary);
  const auto append = [](void* stream, void* bytes, int count) {
    static_cast<std::ofstream*>(stream)->write(static_cast<const char*>(bytes), count);
  };
  if (!stbi_write_png_to_func(append, &file, kWidth, kHeight, 1, grey.data(), kWidth) ||
      !file.flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace demo
