// With S_j = sum of x^j and T_j = sum of y x^j, the coefficients solve sum_c S_(r+c) c_c = T_r.
// Templates store the results, so the order of every sum and product here is to be kept.
#include "correction/statistics/poly_fit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace fpdcalib {
namespace {

/// sums[j] += first * x^j
void AddPowers(std::span<double> sums, double first, double x) {
  // `first` walks through first * x^j, so the powers come from repeated multiplication: first = 2
  // and x = 3 add 2, 6, 18. With x = 0 only sums[0] grows.
  for (double& sum : sums) {
    sum += first;
    first *= x;
  }
}

}  // namespace

void CPolyFit::Fit(std::span<const double> x, std::span<const double> y, int degree) {
  FitSamples(x, y, degree);
}

void CPolyFit::FitFloat(std::span<const float> x, std::span<const float> y, int degree) {
  FitSamples(x, y, degree);
}

template <class Sample>
void CPolyFit::FitSamples(std::span<const Sample> x, std::span<const Sample> y, int degree) {
  assert(x.size() == y.size() && degree >= 0 && degree <= kMaxDegree);
  // The count is kept for Coefficients(), which hides what an earlier fit of higher degree left
  // behind.
  const size_t n = count_ = static_cast<size_t>(degree) + 1;

  std::array<double, 2 * kMaxCount - 1> powerSums{};
  std::array<double, kMaxCount> rightSide{};
  for (size_t i = 0; i < x.size(); ++i) {
    // Row plus column runs from 0 to 2 (n - 1), hence 2 n - 1 sums; a line needs S_0, S_1 and S_2.
    AddPowers({powerSums.data(), 2 * n - 1}, 1.0, x[i]);
    AddPowers({rightSide.data(), n}, y[i], x[i]);
  }

  std::array<double, kMaxCount * kMaxCount> matrix;
  // Each row is the window of powerSums that starts at its own index. The points (0, 1), (1, 3),
  // (2, 5) give the rows 3 3 and 3 5 with the right side 9, 13, which solve to c0 = 1 and c1 = 2.
  for (size_t row = 0; row < n; ++row) std::copy_n(&powerSums[row], n, &matrix[row * n]);
  SolveLinearSystem({matrix.data(), n * n}, {coefficients_.data(), n}, {rightSide.data(), n});
}

void CPolyFit::SolveLinearSystem(std::span<double> matrix, std::span<double> solution,
                                 std::span<double> rightSide) {
  const size_t n = solution.size();
  assert(matrix.size() == n * n && rightSide.size() == n);
  const auto row = [&](size_t index) { return matrix.subspan(index * n, n); };

  for (size_t k = 0; k + 1 < n; ++k) {
    size_t pivot = k;
    for (size_t i = k + 1; i < n; ++i) {
      // The strict comparison keeps the upper row on a tie, which the stored results depend on.
      if (std::abs(row(i)[k]) > std::abs(row(pivot)[k])) pivot = i;
    }
    if (pivot != k) {
      std::ranges::swap_ranges(row(k), row(pivot));
      std::swap(rightSide[k], rightSide[pivot]);
    }
    for (size_t i = k + 1; i < n; ++i) {
      // Starts right of column k: row(i)[k] is still needed as the factor for the right side, and
      // nothing reads it afterwards.
      for (size_t j = k + 1; j < n; ++j) row(i)[j] -= row(k)[j] * row(i)[k] / row(k)[k];
      rightSide[i] -= row(i)[k] * rightSide[k] / row(k)[k];
    }
  }

  // Back substitution, last unknown first, since each row needs the solutions to its right.
  for (size_t i = n; i-- > 0;) {
    double known = 0;
    for (size_t j = i + 1; j < n; ++j) known += row(i)[j] * solution[j];
    solution[i] = (rightSide[i] - known) / row(i)[i];
  }
}

}  // namespace fpdcalib
