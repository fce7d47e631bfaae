#include "correction/repair/repair_walk.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <initializer_list>

namespace fpdcalib {
namespace {

constexpr int kMinSide = 3;
constexpr int kLastRing = 6;

/// Gives the frame indices of a rectangle, which may be seen transposed.
struct Area {
  int32_t origin = 0;
  int32_t rowStep = 0;
  int32_t columnStep = 1;
  int width = 0;
  int height = 0;

  int32_t At(int y, int x) const {
    assert(y >= 0 && y < height && x >= 0 && x < width);
    return origin + y * rowStep + x * columnStep;
  }
  Area Transposed() const { return {origin, columnStep, rowStep, height, width}; }
  Area FromRow(int y) const { return {At(y, 0), rowStep, columnStep, width, height - y}; }
};

/// The sources of one mean.
class Sources {
 public:
  void Add(int32_t index) { indices_[count_++] = index; }
  bool Empty() const { return count_ == 0; }
  std::span<const int32_t> Indices() const { return {indices_.data(), count_}; }

 private:
  // The outermost ring is the largest set.
  std::array<int32_t, 2 * kLastRing + 3> indices_;
  size_t count_ = 0;
};

/// The first x in [begin, end) with row[x] != 0, else `end`. Maps are nearly empty, so this is
/// where a direct repair spends its time.
int FindMarked(const uint8_t* row, int begin, int end) {
  int x = begin;
  for (std::array<uint64_t, 4> words; x + int{sizeof words} <= end; x += sizeof words) {
    std::memcpy(words.data(), row + x, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
  }
  while (x < end && row[x] == 0) ++x;
  return x;
}

class Walk {
 public:
  Walk(const uint8_t* map, IRepairSink& sink) : map_(map), sink_(sink) {}

  void Interior(const Area& area) {
    for (int y = 1; y < area.height - 1; ++y) {
      const uint8_t* row = map_ + area.At(y, 0);
      const int end = area.width - 1;
      for (int x = FindMarked(row, 1, end); x < end; x = FindMarked(row, x + 1, end)) {
        Sources sources = Neighbours(area, y, x);
        // Only the first pixel has no repaired neighbour to fall back on.
        for (int ring = 2; sources.Empty() && ring <= kLastRing; ++ring) sources = Ring(area, ring);
        Mean(area.At(y, x), sources);
      }
    }
  }

  void EdgeRows(const Area& area) {
    EdgeRow(area, 0, 1);
    EdgeRow(area, area.height - 1, area.height - 2);
  }

  /// The top `chamfer` rows of `area`; each is a pixel shorter at both ends than the one below.
  void Chamfer(const Area& area, int chamfer) {
    for (int y = chamfer - 1; y >= 0; --y) ChamferRow(area, y, chamfer - y);
    for (int y = chamfer - 1; y >= 0; --y) ChamferCorners(area, y, chamfer - y);
  }

  /// Columns `c` and `c` + 1. Next to an edge they are filled one by one from the inner side.
  void ColumnPair(const Area& area, int c) {
    const int last = area.width - 1;
    if (c < 0 || c >= last) return;
    if (c == 0) {
      FillColumn(area, c + 1, {c + 2});
      FillColumn(area, c, {c + 1});
    } else if (c == 1 && c + 1 < last) {
      FillColumn(area, c + 1, {c + 2});
      FillColumn(area, c, {c - 1, c + 1});
    } else if (c + 1 == last) {
      FillColumn(area, c, {c - 1});
      FillColumn(area, c + 1, {c});
    } else if (c + 2 == last) {
      FillColumn(area, c, {c - 1});
      FillColumn(area, c + 1, {c, c + 2});
    } else {
      InnerColumnPair(area, c);
    }
  }

 private:
  bool IsGood(int32_t index) const { return map_[index] == 0; }

  void AddIfGood(Sources& sources, int32_t index) const {
    if (IsGood(index)) sources.Add(index);
  }

  void Mean(int32_t target, const Sources& sources) {
    if (!sources.Empty()) sink_.Write(RepairKind::Mean, target, sources.Indices());
  }

  /// The neighbours of an interior pixel that are good or already repaired.
  Sources Neighbours(const Area& area, int y, int x) const {
    Sources sources;
    const auto add = [&](int dy, int dx, bool repaired) {
      const int32_t index = area.At(y + dy, x + dx);
      if (repaired || IsGood(index)) sources.Add(index);
    };
    add(-1, -1, y > 1 && x > 1);
    add(-1, 0, y > 1);
    add(-1, 1, y > 1 && x < area.width - 2);
    add(0, -1, x > 1);
    add(0, 1, false);
    for (int dx = -1; dx <= 1; ++dx) add(1, dx, false);
    return sources;
  }

  /// The good pixels at the distance `ring` to the right of and below the first interior pixel.
  Sources Ring(const Area& area, int ring) const {
    const int line = 1 + ring;
    Sources sources;
    if (line < area.width) {
      for (int y = 0; y <= line && y < area.height; ++y) AddIfGood(sources, area.At(y, line));
    }
    if (line < area.height) {
      for (int x = 0; x < line && x < area.width; ++x) AddIfGood(sources, area.At(line, x));
    }
    return sources;
  }

  void EdgeRow(const Area& area, int y, int innerRow) {
    const int last = area.width - 1;
    for (int x = 0; x <= last; ++x) {
      if (IsGood(area.At(y, x))) continue;
      Sources sources;
      for (int column = std::max(x - 1, 0); column <= std::min(x + 1, last); ++column) {
        AddIfGood(sources, area.At(y, column));
        const int32_t inner = area.At(innerRow, column);
        if ((column > 0 && column < last) || IsGood(inner)) {
          sources.Add(inner);
          sources.Add(inner);
        }
      }
      Mean(area.At(y, x), sources);
    }
  }

  /// The pixels of row `y` between its two cut-off ends of `cut` pixels each.
  void ChamferRow(const Area& area, int y, int cut) {
    const int first = cut;
    const int last = area.width - 1 - cut;
    for (int x = first; x <= last; ++x) {
      if (IsGood(area.At(y, x))) continue;
      Sources sources;
      for (int column = x - 1; column <= x + 1; ++column) {
        if (y > 0 && column > first && column < last) AddIfGood(sources, area.At(y - 1, column));
        sources.Add(area.At(y + 1, column));
      }
      if (x > first) sources.Add(area.At(y, x - 1));
      if (x < last) AddIfGood(sources, area.At(y, x + 1));
      Mean(area.At(y, x), sources);
    }
  }

  /// The cut-off ends hold no image, so they are written whatever the map says.
  void ChamferCorners(const Area& area, int y, int cut) {
    const auto ramp = [&](int x, int from) {
      sink_.Write(RepairKind::Mean, area.At(y, x), std::array{area.At(y, from), area.At(y + 1, x)});
    };
    const int length = std::min(cut, area.width - 1);
    for (int x = length - 1; x >= 0; --x) ramp(x, x + 1);
    for (int x = area.width - length; x < area.width; ++x) ramp(x, x - 1);
  }

  /// Each pixel of column `x` becomes the mean of the three nearest pixels of each column `from`.
  void FillColumn(const Area& area, int x, std::initializer_list<int> from) {
    for (int y = 0; y < area.height; ++y) {
      Sources sources;
      for (int row = std::max(y - 1, 0); row <= std::min(y + 1, area.height - 1); ++row) {
        for (const int column : from) sources.Add(area.At(row, column));
      }
      Mean(area.At(y, x), sources);
    }
  }

  void InnerColumnPair(const Area& area, int c) {
    for (int y = 1; y < area.height - 1; ++y) {
      sink_.Write(RepairKind::FirstOfPair, area.At(y, c),
                  std::array{area.At(y - 1, c - 1), area.At(y, c - 2), area.At(y + 1, c - 1),
                             area.At(y, c + 2), area.At(y, c + 3)});
      sink_.Write(RepairKind::SecondOfPair, area.At(y, c + 1),
                  std::array{area.At(y, c - 1), area.At(y, c - 2), area.At(y - 1, c + 2),
                             area.At(y + 1, c + 2), area.At(y, c + 3)});
    }
  }

  const uint8_t* map_;
  IRepairSink& sink_;
};

}  // namespace

void WalkDefects(const DefectLayout& defects, IRepairSink& sink) {
  const ConstMapView map = defects.map;
  const Rect inner = InnerRect(map.GetSize(), defects.margins);
  const int chamfer = std::max(defects.chamfer, 0);
  if (inner.Width() < kMinSide || inner.Height() - chamfer < kMinSide) return;
  assert(map.IsContiguous());

  const Area area{inner.top * map.Width() + inner.left, map.Width(), 1, inner.Width(),
                  inner.Height()};
  const Area belowChamfer = area.FromRow(chamfer);
  Walk walk(map.Data(), sink);
  walk.Interior(belowChamfer);
  walk.EdgeRows(belowChamfer);
  walk.EdgeRows(belowChamfer.Transposed());
  walk.Chamfer(area, chamfer);
  for (const LinePair& pair : defects.linePairs) {
    if (pair.isRow) {
      walk.ColumnPair(area.Transposed(), pair.firstLine - inner.top);
    } else {
      walk.ColumnPair(area, pair.firstLine - inner.left);
    }
  }
}

}  // namespace fpdcalib
