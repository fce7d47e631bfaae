/*
 * Owns a byte buffer together with its size, which change together. Copies are built from fresh
 * buffers and moves hand the buffer over.
 */
#include "config/templates/data_block.h"

#include <algorithm>
#include <utility>

namespace fpdcalib {

CDataBlock::CDataBlock(size_t size) : data_(std::make_unique<std::byte[]>(size)), size_(size) {}

CDataBlock::CDataBlock(std::span<const std::byte> bytes) : CDataBlock(Uninitialized(bytes.size())) {
  Write(0, bytes);
}

CDataBlock CDataBlock::Uninitialized(size_t size) {
  CDataBlock block;
  block.data_ = std::make_unique_for_overwrite<std::byte[]>(size);
  block.size_ = size;
  return block;
}

CDataBlock::CDataBlock(CDataBlock&& other) noexcept { *this = std::move(other); }

CDataBlock& CDataBlock::operator=(CDataBlock&& other) noexcept {
  data_ = std::move(other.data_);
  // The source must lose its size with its buffer, or its views would span a null pointer.
  size_ = std::exchange(other.size_, 0);
  return *this;
}

void CDataBlock::Resize(size_t size) {
  // An equal size keeps the old contents and views.
  if (size != size_) *this = CDataBlock(size);
}

size_t CDataBlock::Write(size_t offset, std::span<const std::byte> bytes) {
  // Also keeps the subtraction below from wrapping. Four bytes at offset 8 of a 10-byte block
  // write 2.
  if (offset >= size_) return 0;
  const size_t count = std::min(bytes.size(), size_ - offset);
  std::copy_n(bytes.data(), count, &data_[offset]);
  return count;
}

}  // namespace fpdcalib
