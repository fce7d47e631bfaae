// A plain, slow account of the defect repair of defect method 0, written pixel by pixel without
// the shared walk, for comparison with the library on random layouts. Frames are row-major
// vectors; the area of each layout leaves at least 8 rows and columns below and beside the chamfer,
// so that every neighbour named here lies in the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "correction/repair/line_pairs.h"

namespace fpdcalib::test {

struct NaiveFrame {
  std::vector<uint16_t>& pixels;
  int width;
  int height;

  int operator()(int y, int x) const { return pixels[y * width + x]; }
  void Set(int y, int x, int value) { pixels[y * width + x] = static_cast<uint16_t>(value); }
};

/// The frame as it is or transposed, with the margins that go with it: (line, along) is
/// (row, column) of the frame unless transposed.
struct NaiveLines {
  NaiveFrame frame;
  bool transposed;
  Margins margins;

  int operator()(int line, int along) const {
    return transposed ? frame(along, line) : frame(line, along);
  }
  void Set(int line, int along, int value) {
    if (transposed) {
      frame.Set(along, line, value);
    } else {
      frame.Set(line, along, value);
    }
  }
  int Lines() const { return transposed ? frame.width : frame.height; }
  int FirstLine() const { return transposed ? margins.left : margins.top; }
  int LastLine() const {
    return transposed ? frame.width - margins.right - 1 : frame.height - margins.bottom - 1;
  }
  int FirstAlong() const { return transposed ? margins.top : margins.left; }
  int LastAlong() const {
    return transposed ? frame.height - margins.bottom - 1 : frame.width - margins.right - 1;
  }
};

struct NaiveLayout {
  const std::vector<uint8_t>& map;
  std::vector<LinePair> pairs;
  Margins margins;
  int chamfer;

  bool Bad(int width, int y, int x) const { return map[y * width + x] != 0; }
};

/// A running mean; a term of weight 2 counts twice.
struct NaiveMean {
  int64_t sum = 0;
  int count = 0;

  void Add(int value, int weight = 1) {
    sum += int64_t{value} * weight;
    count += weight;
  }
  int Value() const { return static_cast<int>(sum / count); }
};

/// The two lines of each pair, from the lines beside them.
inline void NaiveRepairPairs(NaiveFrame frame, const NaiveLayout& layout, int fullScale) {
  for (const LinePair& pair : layout.pairs) {
    // Seen along the pair: at(along, across) for a column pair is (row, column).
    NaiveLines view{frame, pair.isRow, layout.margins};
    const auto at = [&](int along, int across) { return view(along, across); };
    const auto set = [&](int along, int across, int value) { view.Set(along, across, value); };
    const int first = view.FirstLine();
    const int last = view.LastLine();
    const int low = view.FirstAlong();
    const int high = view.LastAlong();
    const int c = pair.firstLine;

    const auto copyBeside = [&](int line, int source) {
      for (int a = first; a <= last; ++a) {
        if (a == first) {
          set(a, line, (at(first + 1, source) + at(first, source)) >> 1);
        } else if (a == last) {
          set(a, line, (at(last - 1, source) + at(last, source)) >> 1);
        } else {
          set(a, line, (at(a - 1, source) + at(a + 1, source) + at(a, source)) / 3);
        }
      }
    };
    const auto meanAcross = [&](int line, int left, int right) {
      for (int a = first; a <= last; ++a) {
        if (a == first || a == last) {
          const int next = a == first ? first + 1 : last - 1;
          set(a, line, (at(a, left) + at(a, right) + at(next, left) + at(next, right)) >> 2);
        } else {
          int sum = 0;
          for (int d = -1; d <= 1; ++d) sum += at(a + d, left) + at(a + d, right);
          set(a, line, sum / 6);
        }
      }
    };
    const auto clamp = [&](double value) {
      const auto v = static_cast<int32_t>(value);
      return v <= 0 ? 0 : (v >= fullScale ? fullScale : v);
    };

    if (c == low) {
      copyBeside(c + 1, c + 2);
      copyBeside(c, c + 1);
    } else if (c == low + 1) {
      copyBeside(c + 1, c + 2);
      meanAcross(c, c - 1, c + 1);
    } else if (c == high - 1) {
      copyBeside(c, c - 1);
      copyBeside(c + 1, c);
    } else if (c == high - 2) {
      copyBeside(c, c - 1);
      meanAcross(c + 1, c, c + 2);
    } else {
      for (int a = first + 1; a <= last - 1; ++a) {
        const double one = 0.5 * at(a - 1, c - 1) - 0.3 * at(a, c - 2) + 0.5 * at(a + 1, c - 1) +
                           0.5 * at(a, c + 2) - 0.2 * at(a, c + 3);
        const double two = 0.5 * at(a, c - 1) - 0.2 * at(a, c - 2) + 0.5 * at(a - 1, c + 2) +
                           0.5 * at(a + 1, c + 2) - 0.3 * at(a, c + 3);
        set(a, c, clamp(one));
        set(a, c + 1, clamp(two));
      }
    }
  }
}

inline void NaiveRepairPixels(NaiveFrame frame, const NaiveLayout& layout, int fullScale) {
  const int w = frame.width;
  const int h = frame.height;
  const int left = layout.margins.left;
  const int top = layout.margins.top;
  const int right = w - layout.margins.right - 1;
  const int bottom = h - layout.margins.bottom - 1;
  const int t = layout.chamfer > 0 ? top + layout.chamfer : top;
  const auto bad = [&](int y, int x) { return layout.Bad(w, y, x); };
  constexpr int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                     {0, 1},   {1, -1}, {1, 0},  {1, 1}};

  // The first interior pixel, from its good neighbours or else from the first ring with any.
  if (bad(t + 1, left + 1)) {
    NaiveMean mean;
    for (const auto& d : kNeighbours) {
      if (!bad(t + 1 + d[0], left + 1 + d[1])) mean.Add(frame(t + 1 + d[0], left + 1 + d[1]));
    }
    for (int k = 2; mean.count == 0 && k <= 6; ++k) {
      for (int y = t; y <= t + 1 + k; ++y) {
        if (!bad(y, left + 1 + k)) mean.Add(frame(y, left + 1 + k));
      }
      for (int x = left; x <= left + k; ++x) {
        if (!bad(t + 1 + k, x)) mean.Add(frame(t + 1 + k, x));
      }
    }
    if (mean.count > 0) frame.Set(t + 1, left + 1, mean.Value());
  }
  // The rest of the first interior row: the left neighbour is always taken.
  for (int x = left + 2; x <= right - 1; ++x) {
    if (!bad(t + 1, x)) continue;
    NaiveMean mean;
    for (const auto& d : kNeighbours) {
      const bool repaired = d[0] == 0 && d[1] == -1;
      if (repaired || !bad(t + 1 + d[0], x + d[1])) mean.Add(frame(t + 1 + d[0], x + d[1]));
    }
    frame.Set(t + 1, x, mean.Value());
  }
  // The interior below it: the neighbours visited before are taken as they are.
  for (int y = t + 2; y <= bottom - 1; ++y) {
    for (int x = left + 1; x <= right - 1; ++x) {
      if (!bad(y, x)) continue;
      NaiveMean mean;
      for (const auto& d : kNeighbours) {
        bool repaired = d[0] == -1 && d[1] == 0;
        if ((d[0] == -1 && d[1] == -1) || (d[0] == 0 && d[1] == -1)) repaired = x != left + 1;
        if (d[0] == -1 && d[1] == 1) repaired = x != right - 1;
        if (repaired || !bad(y + d[0], x + d[1])) mean.Add(frame(y + d[0], x + d[1]));
      }
      frame.Set(y, x, mean.Value());
    }
  }
  // The first and last row, then the first and last column, from their good neighbours and,
  // twice, from the line inside them.
  const Margins belowChamfer{layout.margins.left, t, layout.margins.right, layout.margins.bottom};
  for (const bool columns : {false, true}) {
    NaiveLines view{frame, columns, belowChamfer};
    const auto badAt = [&](int line, int along) {
      return columns ? bad(along, line) : bad(line, along);
    };
    const int low = view.FirstAlong();
    const int high = view.LastAlong();
    for (const int line : {view.FirstLine(), view.LastLine()}) {
      const int inner = line == view.FirstLine() ? line + 1 : line - 1;
      for (int a = low; a <= high; ++a) {
        if (!badAt(line, a)) continue;
        NaiveMean mean;
        for (const int n : {a - 1, a + 1}) {
          if (n >= low && n <= high && !badAt(line, n)) mean.Add(view(line, n));
        }
        for (int n = a - 1; n <= a + 1; ++n) {
          const bool end = n == low || n == high;
          if ((n > low && n < high) || (end && !badAt(inner, n))) mean.Add(view(inner, n), 2);
        }
        if (mean.count > 0) view.Set(line, a, mean.Value());
      }
    }
  }
  if (layout.chamfer > 0) {
    // The chamfer rows from the bottom up, each narrower than the one below it.
    for (int y = t - 1; y >= top; --y) {
      const int k = t - 1 - y;
      const int from = left + 1 + k;
      const int to = right - 1 - k;
      for (int x = from; x <= to; ++x) {
        if (!bad(y, x)) continue;
        NaiveMean mean;
        if (y > top) {
          const int a = x == from ? x + 1 : (x == from + 1 ? x : x - 1);
          const int b = x <= to - 2 ? x + 1 : (x == to - 1 ? x : x - 1);
          for (int n = a; n <= b; ++n) {
            if (!bad(y - 1, n)) mean.Add(frame(y - 1, n));
          }
        }
        if (x != from) mean.Add(frame(y, x - 1));
        if (x != to && !bad(y, x + 1)) mean.Add(frame(y, x + 1));
        for (int n = x - 1; n <= x + 1; ++n) mean.Add(frame(y + 1, n));
        frame.Set(y, x, mean.Value());
      }
    }
    // The cut-off corners ramp from their inner neighbours, whatever the map says.
    for (int y = t - 1; y >= top; --y) {
      const int k = t - 1 - y;
      for (int x = left + k; x >= left; --x)
        frame.Set(y, x, (frame(y, x + 1) + frame(y + 1, x)) >> 1);
      for (int x = right - k; x <= right; ++x) {
        frame.Set(y, x, (frame(y, x - 1) + frame(y + 1, x)) >> 1);
      }
    }
  }
  NaiveRepairPairs(frame, layout, fullScale);
}

/// Flagged rows, then flagged columns: 1 smooth, 2 far, any other plain. A middle line whose far
/// sources leave the frame on one side takes the other side alone.
inline void NaiveRepairLines(NaiveFrame frame, const std::vector<uint8_t>& rowFlags,
                             const std::vector<uint8_t>& colFlags, const Margins& m, int method) {
  for (const bool rows : {true, false}) {
    NaiveLines view{frame, !rows, m};
    const auto at = [&](int line, int along) { return view(line, along); };
    const auto set = [&](int line, int along, int value) { view.Set(line, along, value); };
    const int first = view.FirstLine();
    const int last = view.LastLine();
    const int low = view.FirstAlong();
    const int high = view.LastAlong();
    const int lines = view.Lines();
    const std::vector<uint8_t>& flags = rows ? rowFlags : colFlags;
    for (int y = first; y <= last; ++y) {
      if (flags[y] == 0) continue;
      // -1: from the lines before it, 1: from those after it, 0: from both.
      int side = y <= first + 1 ? 1 : (y >= last - 1 ? -1 : 0);
      if (method == 1) {
        const auto three = [&](int line, int x) {
          return at(line, x - 1) + at(line, x) + at(line, x + 1);
        };
        const auto ends = [&](int x) {
          return side == 0 ? (at(y - 1, x) + at(y + 1, x)) >> 1 : at(y + side, x);
        };
        set(y, low, ends(low));
        set(y, high, ends(high));
        for (int x = low + 1; x <= high - 1; ++x) {
          set(y, x,
              side == 0 ? (three(y - 2, x) + three(y + 2, x)) / 6 : three(y + 2 * side, x) / 3);
        }
      } else if (method == 2) {
        const auto ends = [&](int x) {
          return side == 0 ? (at(y - 1, x) + at(y + 1, x)) >> 1 : at(y + side, x);
        };
        set(y, low, ends(low));
        set(y, high, ends(high));
        if (side == 0 && y - 5 < 0) side = 1;
        if (side == 0 && y + 5 >= lines) side = -1;
        for (int x = low + 1; x <= high - 1; ++x) {
          const int value = side == 0
                                ? (at(y - 5, x) + at(y - 3, x) + at(y + 3, x) + at(y + 5, x)) >> 2
                                : (at(y + 3 * side, x) + at(y + 5 * side, x)) >> 1;
          set(y, x, value);
        }
      } else {
        for (int x = low; x <= high; ++x) {
          set(y, x, side == 0 ? (at(y - 2, x) + at(y + 2, x)) >> 1 : at(y + 2 * side, x));
        }
      }
    }
  }
}

}  // namespace fpdcalib::test
