/*
 * Runs FFTW transforms of one fixed length on buffers that belong to the object. Traits pick the
 * single or double precision functions, and overloads do the same for executing and freeing. The
 * constructor allocates both buffers first and then ties one plan for each direction to their
 * addresses, so the buffers must stay in place as long as the plans. Filtering goes forward,
 * scales bins and comes back through the same two buffers.
 */
#include "restoration/grid/real_transform.h"

#include <fftw3.h>

#include <cassert>
#include <new>
#include <type_traits>

namespace fpdcalib::grid {
namespace {

/// FFTW's functions for one precision.
template <class Real>
struct Fftw;

template <>
struct Fftw<float> {
  using Plan = std::remove_pointer_t<fftwf_plan>;
  static float* Allocate(size_t count) { return fftwf_alloc_real(count); }
  static Plan* PlanForward(int length, float* samples, fftwf_complex* bins) {
    // FFTW_ESTIMATE picks a plan without trial runs, which would overwrite the buffers and make
    // construction slower.
    return fftwf_plan_dft_r2c_1d(length, samples, bins, FFTW_ESTIMATE);
  }
  static Plan* PlanInverse(int length, fftwf_complex* bins, float* samples) {
    // A complex-to-real transform may overwrite its input, so the bins hold no usable spectrum
    // after it.
    return fftwf_plan_dft_c2r_1d(length, bins, samples, FFTW_ESTIMATE);
  }
};

template <>
struct Fftw<double> {
  using Plan = std::remove_pointer_t<fftw_plan>;
  static double* Allocate(size_t count) { return fftw_alloc_real(count); }
  static Plan* PlanForward(int length, double* samples, fftw_complex* bins) {
    return fftw_plan_dft_r2c_1d(length, samples, bins, FFTW_ESTIMATE);
  }
  static Plan* PlanInverse(int length, fftw_complex* bins, double* samples) {
    return fftw_plan_dft_c2r_1d(length, bins, samples, FFTW_ESTIMATE);
  }
};

void Execute(fftwf_plan plan) { fftwf_execute(plan); }
void Execute(fftw_plan plan) { fftw_execute(plan); }

}  // namespace

struct FftwDeleter {
  void operator()(float* buffer) const { fftwf_free(buffer); }
  void operator()(double* buffer) const { fftw_free(buffer); }
  void operator()(fftwf_plan plan) const { fftwf_destroy_plan(plan); }
  void operator()(fftw_plan plan) const { fftw_destroy_plan(plan); }
};

template <class Real>
struct CRealTransform<Real>::Resources {
  template <class T>
  using Owned = std::unique_ptr<T, FftwDeleter>;

  Owned<Real> samples;
  Owned<Real> bins;
  // The plans are declared after the buffers and so are destroyed before the memory they refer to.
  Owned<typename Fftw<Real>::Plan> forward;
  Owned<typename Fftw<Real>::Plan> inverse;
};

template <class Real>
CRealTransform<Real>::CRealTransform(int length) : resources_(std::make_unique<Resources>()) {
  const auto sampleCount = static_cast<size_t>(length);
  // A real line needs length / 2 + 1 complex bins: 8 samples give 5 bins or 10 numbers, 7 samples
  // give 4 bins or 8 numbers.
  const size_t partCount = 2 * (sampleCount / 2 + 1);
  resources_->samples.reset(Fftw<Real>::Allocate(sampleCount));
  resources_->bins.reset(Fftw<Real>::Allocate(partCount));
  if (!resources_->samples || !resources_->bins) throw std::bad_alloc();
  samples_ = {resources_->samples.get(), sampleCount};
  bins_ = {resources_->bins.get(), partCount};

  auto* const complexBins = reinterpret_cast<Real(*)[2]>(bins_.data());
  resources_->forward.reset(Fftw<Real>::PlanForward(length, samples_.data(), complexBins));
  resources_->inverse.reset(Fftw<Real>::PlanInverse(length, complexBins, samples_.data()));
  if (!resources_->forward || !resources_->inverse) throw std::bad_alloc();
}

// Defined here because unique_ptr needs the complete Resources to delete it.
template <class Real>
CRealTransform<Real>::~CRealTransform() = default;

template <class Real>
std::span<const Real> CRealTransform<Real>::Forward() {
  Execute(resources_->forward.get());
  return bins_;
}

template <class Real>
void CRealTransform<Real>::Filter(std::span<const Real> gains) {
  assert(2 * gains.size() <= bins_.size());
  Forward();
  for (size_t k = 0; k < gains.size(); ++k) {
    const Real gain = gains[k];
    bins_[2 * k] *= gain;
    bins_[2 * k + 1] *= gain;
  }
  Execute(resources_->inverse.get());
}

// The header declares these two instantiations extern, so they must be made here.
template class CRealTransform<float>;
template class CRealTransform<double>;

}  // namespace fpdcalib::grid
