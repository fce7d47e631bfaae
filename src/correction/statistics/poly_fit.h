#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace fpdcalib {

/// Least-squares polynomial fit through the normal equations, in double precision. Reusable, and
/// free of allocations.
///
/// Nothing checks that the problem has a solution: with fewer distinct positions than coefficients
/// these come out infinite, NaN or meaningless.
class CPolyFit {
 public:
  static constexpr int kMaxDegree = 9;

  /// Fits a polynomial of `degree` (0 to kMaxDegree) to the points (x[i], y[i]).
  void Fit(std::span<const double> x, std::span<const double> y, int degree);
  void FitFloat(std::span<const float> x, std::span<const float> y, int degree);

  /// c0 to cd of the last fit, whose value at x is c0 + c1 x + ... + cd x^d.
  std::span<const double> Coefficients() const { return {coefficients_.data(), count_}; }

  /// Solves `matrix` * `solution` = `rightSide` by Gaussian elimination with partial pivoting.
  /// `matrix` is square and row-major; it and `rightSide` are overwritten.
  static void SolveLinearSystem(std::span<double> matrix, std::span<double> solution,
                                std::span<double> rightSide);

 private:
  static constexpr size_t kMaxCount = kMaxDegree + 1;

  template <class Sample>
  void FitSamples(std::span<const Sample> x, std::span<const Sample> y, int degree);

  std::array<double, kMaxCount> coefficients_{};
  size_t count_ = 0;
};

}  // namespace fpdcalib
