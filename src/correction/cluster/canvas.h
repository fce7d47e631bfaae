#pragma once

#include <cstdint>
#include <optional>

#include "base/image.h"
#include "correction/cluster/point.h"

namespace fpdcalib::cluster {

/// What has happened to a pixel in the current frame. Every pixel but a Defective one is usable in
/// a mean, and a patch fill copies only from pixels whose mark is below its own.
enum class Mark : uint8_t {
  Good = 0,
  SmallFill = 1,
  OrderedFill = 2,
  EdgeFill = 3,
  BucketMaskMean = 32,
  BucketBoxMean = 33,
  BucketPatch = 42,  ///< Less the number of good neighbours: 34 to 42.
  LargeFill = 254,
  Defective = 255,
};

/// A frame under repair, with the mark of every pixel.
struct Canvas {
  FrameView image;
  ImageView<Mark> marks;

  uint16_t ValueAt(Point point) const { return image(point.y, point.x); }
  Mark MarkAt(Point point) const { return marks(point.y, point.x); }
  void SetMark(Point point, Mark mark) const { marks(point.y, point.x) = mark; }

  /// Without a value the pixel keeps both its value and its mark; the result is then false.
  bool Fill(Point point, std::optional<uint16_t> value, Mark mark) const {
    if (!value) return false;
    image(point.y, point.x) = *value;
    SetMark(point, mark);
    return true;
  }
};

/// The truncated mean of a window of pixels.
class CMean {
 public:
  void Add(uint16_t value) {
    sum_ += value;
    ++count_;
  }

  /// Nothing for no pixels.
  std::optional<uint16_t> Value() const {
    if (count_ == 0) return std::nullopt;
    return static_cast<uint16_t>(sum_ / count_);
  }

 private:
  uint32_t sum_ = 0;
  uint32_t count_ = 0;
};

}  // namespace fpdcalib::cluster
