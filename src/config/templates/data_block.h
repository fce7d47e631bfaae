#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "base/image.h"

namespace fpdcalib {

/// The payload of one block of a template file. Copies are deep; a move keeps every view valid, so
/// a reader can take a block out of its file and use the pixels where they are.
class CDataBlock {
 public:
  CDataBlock() = default;
  /// `size` zero bytes.
  explicit CDataBlock(size_t size);
  /// A copy of `bytes`.
  explicit CDataBlock(std::span<const std::byte> bytes);
  /// `size` bytes that the caller is about to overwrite.
  static CDataBlock Uninitialized(size_t size);

  CDataBlock(const CDataBlock& other) : CDataBlock(other.Bytes()) {}
  CDataBlock& operator=(const CDataBlock& other) { return *this = CDataBlock(other); }
  CDataBlock(CDataBlock&& other) noexcept;
  CDataBlock& operator=(CDataBlock&& other) noexcept;

  /// Becomes `size` zero bytes, unless it has that size already.
  void Resize(size_t size);

  /// Copies as much of `bytes` as fits at `offset`, and answers how much that was.
  size_t Write(size_t offset, std::span<const std::byte> bytes);

  std::span<std::byte> Bytes() { return {data_.get(), size_}; }
  std::span<const std::byte> Bytes() const { return {data_.get(), size_}; }

  /// The payload as numbers of type T.
  template <class T>
  std::span<T> Values() {
    return {reinterpret_cast<T*>(data_.get()), size_ / sizeof(T)};
  }
  template <class T>
  std::span<const T> Values() const {
    return {reinterpret_cast<const T*>(data_.get()), size_ / sizeof(T)};
  }

  /// Image `index` of a payload of consecutive images of `size`; an empty view when the payload
  /// does not hold all of it.
  template <class T>
  ImageView<T> Plane(Size size, size_t index = 0) {
    return PlaneOf(Values<T>(), size, index);
  }
  template <class T>
  ImageView<const T> Plane(Size size, size_t index = 0) const {
    return PlaneOf(Values<T>(), size, index);
  }

 private:
  template <class T>
  static ImageView<T> PlaneOf(std::span<T> values, Size size, size_t index) {
    if (size.Empty() || index >= values.size() / size.Area()) return {};
    return {&values[index * size.Area()], size};
  }

  std::unique_ptr<std::byte[]> data_;
  size_t size_ = 0;
};

}  // namespace fpdcalib
