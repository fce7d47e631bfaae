#include "restoration/odml/guided_filter.h"

#include <xmmintrin.h>

#include <algorithm>
#include <type_traits>

#include "base/parallel.h"
#include "restoration/odml/vector_loop.h"

namespace fpdcalib::odml {
namespace {

constexpr int kThreads = 2;

/// Columns that are filtered together on the way down, few enough for their rows to stay in cache.
constexpr int kStripWidth = 512;

/// Up to this window size, D of 16-bit pixels is below 2^53 and so exact in a double.
constexpr int kMaxPixelsExactInDouble = 1448;

using Doubles = std::span<double>;
using ConstDoubles = std::span<const double>;

/// a and b of windows of `pixelCount` values. D is formed in the type `Number`.
template <class Number>
void FitWindows(ConstDoubles sums, ConstDoubles squares, int pixelCount, int32_t eps, Doubles a,
                Doubles b) {
  const double n = pixelCount;
  const double e = eps * n * n;
  VectorLoop(sums.size(), [=](size_t i) {
    const double sum = sums[i];
    const auto d = static_cast<double>(static_cast<Number>(n) * static_cast<Number>(squares[i]) -
                                       static_cast<Number>(sum) * static_cast<Number>(sum));
    a[i] = d / (d + e);
    b[i] = e / (d + e) * sum / n;
  });
}

// One step of a running sum, and of a running sum of squares. While the first window fills, what
// leaves is 0.
double SlideSum(double sum, double entering, double leaving) { return sum + entering - leaving; }

double SlideSquares(double sum, double entering, double leaving) {
  return sum + (entering + leaving) * (entering - leaving);
}

/// Starts to load `columns` of row `y`, if there is such a row. The processor does not foresee the
/// jump from one row of a strip to the next, and the divisions leave it time to fetch.
template <class T>
void Prefetch(ImageView<T> image, int y, Band columns) {
  constexpr int kCacheLineBytes = 64;
  if (y >= image.Height()) return;
  for (int x = columns.begin; x < columns.end; x += kCacheLineBytes / sizeof(T)) {
    _mm_prefetch(reinterpret_cast<const char*>(&image(y, x)), _MM_HINT_T1);
  }
}

// A row of residuals goes to one of two sinks, which are called as sink(y, columns, residualAt).

struct ResidualSink {
  ResidualView plane;

  template <class ResidualAt>
  void operator()(int y, Band columns, ResidualAt residualAt) const {
    const Doubles row = plane.Row(y).subspan(columns.begin, columns.Length());
    VectorLoop(row.size(), [=](size_t i) { row[i] = residualAt(i); });
  }
};

struct SideSink {
  MapView plane;
  double threshold;

  template <class ResidualAt>
  void operator()(int y, Band columns, ResidualAt residualAt) const {
    const std::span row = plane.Row(y).subspan(columns.begin, columns.Length());
    VectorLoop(row.size(), [=, limit = threshold](size_t i) {
      const double residual = residualAt(i);
      row[i] = (residual > limit ? kBright : 0) | (residual < limit ? kDark : 0);
    });
  }
};

auto ResidualOf(ConstDoubles values, ConstDoubles sumsOfA, ConstDoubles sumsOfB, double n) {
  return [=](size_t i) { return values[i] - (values[i] * sumsOfA[i] + sumsOfB[i]) / n; };
}

template <class Pixel>
void Widen(std::span<const Pixel> pixels, Doubles values) {
  VectorLoop(values.size(), [=](size_t i) { values[i] = pixels[i]; });
}

/// The latest rows of a plane: those of one window, and the one that has just left it.
class CRowRing {
 public:
  /// For windows centred in `centres`.
  CRowRing(const CMirror& mirror, const Window& window, Band centres)
      : mirror_(mirror),
        window_(window),
        centres_(centres),
        columns_(mirror.ColumnsSeen(centres, window.columns)),
        rows_(window.rows.count + 1, {mirror, columns_, window.columns.Last()}),
        zeros_(centres.Length()) {}

  /// The columns that the caller has to fill in each row.
  Band Columns() const { return columns_; }

  CPaddedRow<double>& operator[](int y) { return rows_[mirror_.Row(y) % rows_.size()]; }

  /// Moves the windows down to row `y`, as calls of exchange(entering, leaving).
  template <class Exchange>
  void MoveTo(int y, Exchange exchange) {
    const int radius = window_.rows.Last();
    const Taps taps = window_.columns;
    for (int row = y == 0 ? -radius : y + radius; row <= y + radius; ++row) {
      for (int dx = taps.First(); dx <= taps.Last(); dx += taps.step) {
        exchange((*this)[row].Span(centres_, dx),
                 y == 0 ? Doubles(zeros_) : (*this)[y - radius - 1].Span(centres_, dx));
      }
    }
  }

 private:
  CMirror mirror_;
  Window window_;
  Band centres_;
  Band columns_;
  std::vector<CPaddedRow<double>> rows_;
  std::vector<double> zeros_;
};

/// Filters some columns from top to bottom. Reading runs one radius ahead of fitting, and fitting
/// one radius ahead of the output, so no plane is needed, and the output may replace the input.
template <class Pixel>
class CStripFilter {
 public:
  CStripFilter(const CMirror& mirror, const FilterPass& pass, ImageView<const Pixel> image,
               Band columns)
      : pass_(pass),
        image_(image),
        columns_(columns),
        a_(mirror, pass.window, columns),
        b_(a_),
        values_(mirror, pass.window, a_.Columns()),
        sums_(a_.Columns().Length()),
        squares_(sums_),
        sumsOfA_(columns.Length()),
        sumsOfB_(sumsOfA_) {}

  template <class Sink>
  void Run(const Sink& sink) {
    for (int y = 0; y < image_.Height(); ++y) {
      Prefetch(sink.plane, y + 1, columns_);
      while (rowsFitted_ <= LastRowOfWindow(y)) FitRow(rowsFitted_++);
      SumDownTo(y, a_, sumsOfA_);
      SumDownTo(y, b_, sumsOfB_);
      sink(y, columns_,
           ResidualOf(values_[y].Span(columns_), sumsOfA_, sumsOfB_, pass_.window.PixelCount()));
    }
  }

 private:
  int LastRowOfWindow(int y) const {
    return std::min(y + pass_.window.rows.Last(), image_.Height() - 1);
  }

  void ReadRow(int y) {
    const Band columns = values_.Columns();
    Widen(image_.Row(y).subspan(columns.begin), values_[y].Span(columns));
    values_[y].MirrorEdges();
    Prefetch(image_, y + 1, columns);
  }

  void FitRow(int y) {
    while (rowsRead_ <= LastRowOfWindow(y)) ReadRow(rowsRead_++);
    const Doubles sums = sums_;
    const Doubles squares = squares_;
    values_.MoveTo(y, [=](ConstDoubles entering, ConstDoubles leaving) {
      VectorLoop(sums.size(), [=](size_t i) {
        sums[i] = SlideSum(sums[i], entering[i], leaving[i]);
        squares[i] = SlideSquares(squares[i], entering[i], leaving[i]);
      });
    });

    const int n = pass_.window.PixelCount();
    const bool needsIntegers = std::is_integral_v<Pixel> && n > kMaxPixelsExactInDouble;
    const auto fit = needsIntegers ? FitWindows<int64_t> : FitWindows<double>;
    fit(sums, squares, n, pass_.eps, a_[y].Span(a_.Columns()), b_[y].Span(b_.Columns()));
    a_[y].MirrorEdges();
    b_[y].MirrorEdges();
  }

  static void SumDownTo(int y, CRowRing& ring, Doubles sums) {
    ring.MoveTo(y, [=](ConstDoubles entering, ConstDoubles leaving) {
      VectorLoop(sums.size(),
                 [=](size_t i) { sums[i] = SlideSum(sums[i], entering[i], leaving[i]); });
    });
  }

  FilterPass pass_;
  ImageView<const Pixel> image_;
  Band columns_;
  CRowRing a_;
  CRowRing b_;
  CRowRing values_;
  std::vector<double> sums_;
  std::vector<double> squares_;
  std::vector<double> sumsOfA_;
  std::vector<double> sumsOfB_;
  int rowsRead_ = 0;
  int rowsFitted_ = 0;
};

template <class Pixel, class Sink>
void FilterAlongRows(const CMirror& mirror, const FilterPass& pass, ImageView<const Pixel> image,
                     const Sink& sink) {
  RunInBands(image.Height(), kThreads, [&](Band rows) {
    CRowFilter filter(mirror, pass.window.columns, pass.eps);
    for (int y = rows.begin; y < rows.end; ++y) {
      Widen(image.Row(y), filter.Values());
      filter.Run();
      sink(y, {0, image.Width()},
           ResidualOf(filter.Values(), filter.SumsOfA(), filter.SumsOfB(),
                      pass.window.PixelCount()));
    }
  });
}

template <class Pixel, class Sink>
void Filter(const CMirror& mirror, const FilterPass& pass, ImageView<const Pixel> image,
            const Sink& sink) {
  if (pass.window.rows.count == 1) return FilterAlongRows(mirror, pass, image, sink);
  RunInBands(image.Width(), kThreads, [&](Band columns) {
    for (int x = columns.begin; x < columns.end; x += kStripWidth) {
      CStripFilter(mirror, pass, image, {x, std::min(x + kStripWidth, columns.end)}).Run(sink);
    }
  });
}

/// Sums `first` with SlideSum and `second` with `SlideSecond` over the windows along each lattice
/// of a row. Two at a time, because each sum has to wait for its own previous step.
template <auto SlideSecond>
void SumAlongRow(Taps taps, const CPaddedRow<double>& first, const CPaddedRow<double>& second,
                 Doubles firstSums, Doubles secondSums) {
  const int width = static_cast<int>(firstSums.size());
  for (int start = 0; start < taps.step; ++start) {
    double firstSum = 0;
    double secondSum = 0;
    for (int x = start + taps.First(); x <= start + taps.Last(); x += taps.step) {
      firstSum = SlideSum(firstSum, first[x], 0);
      secondSum = SlideSecond(secondSum, second[x], 0);
    }
    firstSums[start] = firstSum;
    secondSums[start] = secondSum;
    for (int x = start + taps.step; x < width; x += taps.step) {
      const int entering = x + taps.Last();
      const int leaving = x + taps.First() - taps.step;
      firstSum = SlideSum(firstSum, first[entering], first[leaving]);
      secondSum = SlideSecond(secondSum, second[entering], second[leaving]);
      firstSums[x] = firstSum;
      secondSums[x] = secondSum;
    }
  }
}

}  // namespace

CRowFilter::CRowFilter(const CMirror& mirror, Taps taps, int32_t eps)
    : row_{0, mirror.Width()},
      taps_(taps),
      eps_(eps),
      values_(mirror, taps.Last()),
      a_(values_),
      b_(values_),
      firstSums_(mirror.Width()),
      secondSums_(mirror.Width()) {}

void CRowFilter::Run() {
  values_.MirrorEdges();
  SumAlongRow<SlideSquares>(taps_, values_, values_, firstSums_, secondSums_);
  FitWindows<double>(firstSums_, secondSums_, taps_.count, eps_, a_.Span(row_), b_.Span(row_));
  a_.MirrorEdges();
  b_.MirrorEdges();
  SumAlongRow<SlideSum>(taps_, a_, b_, firstSums_, secondSums_);
}

void RunOdMlFilterPass(const CMirror& mirror, const FilterPass& pass, ConstFrameView image,
                       ResidualView residual) {
  Filter(mirror, pass, image, ResidualSink{residual});
}

void RunOdMlFilterPass(const CMirror& mirror, const FilterPass& pass, ConstFrameView image,
                       double threshold, MapView sides) {
  Filter(mirror, pass, image, SideSink{sides, threshold});
}

void RunOdMlResidualFilterPass(const CMirror& mirror, const FilterPass& pass,
                               ResidualView residual) {
  const ConstResidualView input = residual;
  if (pass.window.rows.count > 1 && pass.window.columns.count > 1) {
    // Separate strips would read what their neighbours have already replaced.
    CStripFilter(mirror, pass, input, {0, input.Width()}).Run(ResidualSink{residual});
  } else {
    Filter(mirror, pass, input, ResidualSink{residual});
  }
}

}  // namespace fpdcalib::odml
