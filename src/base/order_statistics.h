#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>

namespace fpdcalib {

/// The value that sorting would put at index `rank`. Reorders `values`.
template <class T>
T SelectRank(std::span<T> values, size_t rank) {
  assert(rank < values.size());
  std::nth_element(values.begin(), values.begin() + rank, values.end());
  return values[rank];
}

template <class T>
constexpr T MedianOfThree(T a, T b, T c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

/// The two middle values of a sorted sequence; one and the same for an odd count.
template <class T>
struct MiddleValues {
  T lower;
  T upper;
};

/// Reorders `values`, which must not be empty.
template <class T>
MiddleValues<T> SelectMiddle(std::span<T> values) {
  const size_t half = values.size() / 2;
  const T upper = SelectRank(values, half);
  if (values.size() % 2 != 0) return {upper, upper};
  return {*std::max_element(values.begin(), values.begin() + half), upper};
}

}  // namespace fpdcalib
