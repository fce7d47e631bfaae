#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace fpdcalib::grid {

/// The discrete Fourier transform of a real line of fixed length and its inverse, with their
/// buffers. `Real` is float or double.
///
/// FFTW's planner is not re-entrant: never construct or destroy two of these at the same time.
template <class Real>
class CRealTransform {
 public:
  /// `length` is at least 1. Throws std::bad_alloc when a buffer or a plan cannot be made.
  explicit CRealTransform(int length);
  ~CRealTransform();

  /// The line: the input of both operations, and the output of Filter.
  std::span<Real> Samples() { return samples_; }

  /// The bins 0 to length / 2, each as a real and an imaginary part. Valid until the next call.
  std::span<const Real> Forward();

  /// Multiplies the lowest bins by `gains`, one each, and transforms back. The samples come out
  /// multiplied by the length.
  void Filter(std::span<const Real> gains);

 private:
  struct Resources;

  std::unique_ptr<Resources> resources_;
  std::span<Real> samples_;
  std::span<Real> bins_;
};

extern template class CRealTransform<float>;
extern template class CRealTransform<double>;

}  // namespace fpdcalib::grid
