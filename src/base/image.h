// Pixels travel as views (ImageView) and have one owner (Image). Coordinates are (row, column).
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/geometry.h"

namespace fpdcalib {

/// Row-major pixels that belong to someone else. Cheap to copy; pass it by value.
template <class T>
class ImageView {
 public:
  constexpr ImageView() = default;
  constexpr ImageView(T* data, Size size) : ImageView(data, size, size.width) {}
  /// `stride` is the distance between rows, in pixels.
  constexpr ImageView(T* data, Size size, ptrdiff_t stride)
      : data_(data), size_(size), stride_(stride) {}

  /// Every view is also a read-only view.
  template <class U>
  constexpr ImageView(ImageView<U> other) requires(std::is_same_v<const U, T>)
      : ImageView(other.Data(), other.GetSize(), other.Stride()) {}

  constexpr T* Data() const { return data_; }
  constexpr Size GetSize() const { return size_; }
  constexpr int Width() const { return size_.width; }
  constexpr int Height() const { return size_.height; }
  constexpr ptrdiff_t Stride() const { return stride_; }
  constexpr Rect Bounds() const { return Rect::Of(size_); }
  constexpr bool Empty() const { return data_ == nullptr || size_.Empty(); }
  constexpr bool IsContiguous() const { return stride_ == size_.width; }

  constexpr T& operator()(int y, int x) const {
    assert(Bounds().Contains(y, x));
    return data_[y * stride_ + x];
  }

  constexpr std::span<T> Row(int y) const {
    assert(y >= 0 && y < size_.height);
    return {data_ + y * stride_, static_cast<size_t>(size_.width)};
  }

  /// All pixels of a contiguous view.
  constexpr std::span<T> Pixels() const {
    assert(IsContiguous());
    return {data_, size_.Area()};
  }
  std::span<const std::byte> Bytes() const { return std::as_bytes(Pixels()); }

  /// The pixels of `area`, which must be empty or lie inside the view.
  constexpr ImageView Sub(const Rect& area) const {
    if (area.Empty()) return {};
    assert(Bounds().Contains(area));
    return {&(*this)(area.top, area.left), {area.Width(), area.Height()}, stride_};
  }

 private:
  T* data_ = nullptr;
  Size size_;
  ptrdiff_t stride_ = 0;
};

/// A view with rows and columns exchanged, so that one routine can serve both directions.
template <class T>
class TransposedView {
 public:
  constexpr explicit TransposedView(ImageView<T> view) : view_(view) {}

  constexpr int Width() const { return view_.Height(); }
  constexpr int Height() const { return view_.Width(); }
  constexpr T& operator()(int y, int x) const { return view_(x, y); }

 private:
  ImageView<T> view_;
};

/// Owns contiguous pixels and converts to a view of them.
template <class T>
class Image {
 public:
  Image() = default;
  explicit Image(Size size, T value = T{}) : size_(size), pixels_(size.Area(), value) {}
  explicit Image(ImageView<const T> source) : size_(source.GetSize()) {
    pixels_.reserve(size_.Area());
    for (int y = 0; y < size_.height; ++y) {
      pixels_.insert(pixels_.end(), source.Row(y).begin(), source.Row(y).end());
    }
  }

  Image(const Image&) = default;
  Image& operator=(const Image&) = default;
  Image(Image&& other) noexcept { *this = std::move(other); }
  Image& operator=(Image&& other) noexcept {
    size_ = std::exchange(other.size_, {});
    pixels_ = std::exchange(other.pixels_, {});
    return *this;
  }

  ImageView<T> View() { return {pixels_.data(), size_}; }
  ImageView<const T> View() const { return {pixels_.data(), size_}; }
  operator ImageView<T>() { return View(); }
  operator ImageView<const T>() const { return View(); }

  T* Data() { return pixels_.data(); }
  const T* Data() const { return pixels_.data(); }
  Size GetSize() const { return size_; }
  int Width() const { return size_.width; }
  int Height() const { return size_.height; }
  Rect Bounds() const { return Rect::Of(size_); }
  bool Empty() const { return pixels_.empty(); }

  T& operator()(int y, int x) { return View()(y, x); }
  const T& operator()(int y, int x) const { return View()(y, x); }
  std::span<T> Row(int y) { return View().Row(y); }
  std::span<const T> Row(int y) const { return View().Row(y); }
  std::span<T> Pixels() { return pixels_; }
  std::span<const T> Pixels() const { return pixels_; }
  std::span<const std::byte> Bytes() const { return std::as_bytes(Pixels()); }

  bool operator==(const Image&) const = default;

 private:
  Size size_;
  std::vector<T> pixels_;
};

/// Detector frames.
using Frame = Image<uint16_t>;
using FrameView = ImageView<uint16_t>;
using ConstFrameView = ImageView<const uint16_t>;

/// Byte maps, in which a pixel is good (0) or marked (kMarked).
using Map = Image<uint8_t>;
using MapView = ImageView<uint8_t>;
using ConstMapView = ImageView<const uint8_t>;
inline constexpr uint8_t kMarked = 255;

/// Copies between views of one size that do not overlap.
template <class T>
void CopyPixels(std::type_identity_t<ImageView<const T>> source, ImageView<T> target) {
  assert(source.GetSize() == target.GetSize());
  if (source.IsContiguous() && target.IsContiguous()) {
    std::copy_n(source.Data(), source.GetSize().Area(), target.Data());
    return;
  }
  for (int y = 0; y < source.Height(); ++y) std::ranges::copy(source.Row(y), target.Row(y).data());
}

template <class T>
void FillPixels(ImageView<T> image, std::type_identity_t<T> value) {
  for (int y = 0; y < image.Height(); ++y) std::ranges::fill(image.Row(y), value);
}

}  // namespace fpdcalib
