// Windows, and what they see beyond the edges of the frame.
#pragma once

#include <algorithm>
#include <cassert>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "base/parallel.h"

namespace fpdcalib::odml {

/// `count` positions along one axis, `step` apart, around a centre. An even count has its extra
/// position after the centre.
struct Taps {
  int count = 1;
  int step = 1;

  static constexpr Taps OfRadius(int radius, int step = 1) { return {2 * radius + 1, step}; }

  /// Offsets of the first and the last position from the centre.
  constexpr int First() const { return -((count - 1) / 2) * step; }
  constexpr int Last() const { return count / 2 * step; }
};

struct Window {
  Taps rows;
  Taps columns;

  constexpr int PixelCount() const { return rows.count * columns.count; }
};

/// The frame, continued by its mirror image for half its size in every direction. The line at the
/// edge is not repeated. With two lattices, even and odd columns are each mirrored among their own.
class CMirror {
 public:
  constexpr CMirror(Size size, bool dual) : size_(size), dual_(dual) {}

  constexpr Size GetSize() const { return size_; }
  constexpr int Width() const { return size_.width; }
  constexpr int Height() const { return size_.height; }

  /// Distance between neighbouring columns of one lattice, which is also the number of lattices.
  constexpr int LatticeStep() const { return dual_ ? 2 : 1; }

  /// How far beyond the edges positions exist. A lattice of one column has no mirror image.
  constexpr int MarginX() const { return dual_ && size_.width < 4 ? 0 : size_.width / 2; }
  constexpr int MarginY() const { return size_.height / 2; }

  /// The frame row that stands for position `y`.
  constexpr int Row(int y) const {
    assert(y >= -MarginY() && y < size_.height + MarginY());
    if (y < 0) return -y;
    return y < size_.height ? y : 2 * size_.height - 2 - y;
  }

  /// The frame column that stands for position `x`.
  constexpr int Column(int x) const {
    assert(x >= -MarginX() && x < size_.width + size_.width % LatticeStep() + MarginX());
    const bool odd = x % 2 != 0;
    if (x < 0) return dual_ && odd ? 2 - x : -x;
    if (x < size_.width) return x;
    return 2 * size_.width - (dual_ && !odd ? 4 : 2) - x;
  }

  /// The frame columns that windows of `taps` centred in `columns` can see, mirrored or not.
  constexpr Band ColumnsSeen(Band columns, Taps taps) const {
    if (taps.count == 1) return columns;
    const int reach = taps.Last() + 2;  // the image of a lattice lies up to two columns further in
    return {std::max(0, columns.begin - reach), std::min(size_.width, columns.end + reach)};
  }

 private:
  Size size_;
  bool dual_;
};

/// Values for some columns of one row and for `reach` positions on either side of them, so that
/// loops over windows need not test for an edge.
template <class T>
class CPaddedRow {
 public:
  CPaddedRow(const CMirror& mirror, Band columns, int reach)
      : mirror_(mirror),
        begin_(columns.begin - reach),
        end_(columns.end + reach),
        values_(end_ - begin_) {}

  /// A whole row.
  CPaddedRow(const CMirror& mirror, int reach) : CPaddedRow(mirror, {0, mirror.Width()}, reach) {}

  T& operator[](int x) { return values_[x - begin_]; }
  const T& operator[](int x) const { return values_[x - begin_]; }

  /// The values of `columns`, moved by `offset`.
  std::span<T> Span(Band columns, int offset = 0) {
    return std::span(values_).subspan(columns.begin + offset - begin_, columns.Length());
  }

  void Clear() { std::ranges::fill(values_, T{}); }

  /// Gives each position outside the frame the value of the column it stands for.
  void MirrorEdges() {
    ForEachOutside([this](int x) { (*this)[x] = (*this)[mirror_.Column(x)]; });
  }

  /// The reverse, for marks: a mark outside the frame goes to the column it stands for.
  void FoldEdges() {
    ForEachOutside([this](int x) { (*this)[mirror_.Column(x)] |= (*this)[x]; });
  }

 private:
  template <class Visit>
  void ForEachOutside(Visit visit) const {
    for (int x = begin_; x < 0; ++x) visit(x);
    for (int x = mirror_.Width(); x < end_; ++x) visit(x);
  }

  CMirror mirror_;
  int begin_;
  int end_;
  std::vector<T> values_;
};

}  // namespace fpdcalib::odml
