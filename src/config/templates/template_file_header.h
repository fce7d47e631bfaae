#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace fpdcalib {

static_assert(std::endian::native == std::endian::little, "Template files are little-endian");

/// The place of a number in the header. It need not be aligned.
template <class T>
struct HeaderNumber {
  size_t offset;
};

/// The place of a zero-padded text in the header.
struct HeaderText {
  size_t offset;
  size_t size;
};

/// The bytes with which every template file starts; docs/file-formats.md has the layout.
struct TemplateFileHeader {
  static constexpr size_t kSize = 1024;

  template <class T>
  T Get(HeaderNumber<T> field) const {
    assert(field.offset + sizeof(T) <= kSize);
    T value;
    std::memcpy(&value, &bytes[field.offset], sizeof(T));
    return value;
  }

  template <class T>
  void Set(HeaderNumber<T> field, std::type_identity_t<T> value) {
    assert(field.offset + sizeof(T) <= kSize);
    std::memcpy(&bytes[field.offset], &value, sizeof(T));
  }

  /// Up to the first zero byte or the end of the field.
  std::string Get(HeaderText field) const {
    const auto text = std::span(bytes).subspan(field.offset, field.size);
    return {text.begin(), std::ranges::find(text, '\0')};
  }

  /// A text that is too long is cut, and then has no terminator.
  void Set(HeaderText field, std::string_view text) {
    std::fill_n(&bytes[field.offset], field.size, '\0');
    text.copy(&bytes[field.offset], field.size);
  }

  std::array<char, kSize> bytes{};
};

}  // namespace fpdcalib
