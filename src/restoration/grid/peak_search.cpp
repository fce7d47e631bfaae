#include "restoration/grid/peak_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

namespace fpdcalib::grid {
namespace {

using Spectrum = std::span<const float>;

constexpr int kMaxCandidates = 32;

/// Stripes without noise leave the spectrum along them at zero, which must not be a divisor.
constexpr float kLeastMagnitude = 1e-6F;

int BinCount(Spectrum spectrum) { return static_cast<int>(spectrum.size()); }

float Frequency(int bin, const Spectra& spectra) {
  return static_cast<float>(bin) / static_cast<float>(spectra.detectLength);
}

/// The highest of the eligible bins from `first` up; the lowest of equals.
template <class Eligible>
std::optional<int> HighestBin(Spectrum spectrum, int first, Eligible eligible) {
  std::optional<int> highest;
  for (int k = first; k < BinCount(spectrum); ++k) {
    if ((!highest || spectrum[k] > spectrum[*highest]) && eligible(k)) highest = k;
  }
  return highest;
}

/// Sample standard deviation of the bin-by-bin ratio.
double RatioSpread(Spectrum dividend, Spectrum divisor) {
  const int count = BinCount(dividend);
  const auto ratio = [&](int k) -> double {
    return std::max(dividend[k], kLeastMagnitude) / std::max(divisor[k], kLeastMagnitude);
  };
  double sum = 0;
  for (int k = 0; k < count; ++k) sum += ratio(k);
  const double mean = sum / count;
  double squares = 0;
  for (int k = 0; k < count; ++k) squares += (ratio(k) - mean) * (ratio(k) - mean);
  return std::sqrt(squares / (count - 1));
}

bool IsZero(Spectrum spectrum) {
  return std::ranges::all_of(spectrum, [](float magnitude) { return magnitude == 0; });
}

float Sum(Spectrum bins) { return std::accumulate(bins.begin(), bins.end(), 0.0F); }

/// The mean of the quietest blank unit. The units are counted down from the top of the spectrum.
float NoiseFloor(Spectrum spectrum, const GridModuleParams& params) {
  const int size = params.BlankUnitSize;
  if (size >= BinCount(spectrum)) return spectrum.back();
  if (size <= 0 || params.BlankUnitCnt <= 0) return 0;
  const auto unitMean = [&](int unit) {
    return Sum(spectrum.last((unit + 1) * size).first(size)) / static_cast<float>(size);
  };
  const int units = params.BlankUnitCnt * size >= BinCount(spectrum) ? 1 : params.BlankUnitCnt;
  float floor = unitMean(0);
  for (int unit = 1; unit < units; ++unit) floor = std::min(floor, unitMean(unit));
  return floor;
}

/// How far the peak at `bin` stands out from its two flanks; nothing when that is not far enough.
std::optional<float> Prominence(Spectrum spectrum, int bin, const GridModuleParams& params) {
  const int leftCount = std::min(params.LeftSlope, bin);
  const int rightCount = std::min(params.RightSlope, BinCount(spectrum) - 1 - bin);
  if (leftCount <= 0 || rightCount <= 0) return std::nullopt;
  const auto ratioTo = [&](Spectrum flank) {
    return static_cast<float>(flank.size()) * spectrum[bin] / Sum(flank);
  };
  const float left = ratioTo(spectrum.first(bin).last(leftCount));
  const float right = ratioTo(spectrum.subspan(bin + 1, rightCount));
  if (left < params.MinRatio || right < params.MinRatio) return std::nullopt;
  return left + right;
}

/// A few bins, in the order in which they were added.
class CBinList {
 public:
  void Add(int bin) { bins_[count_++] = bin; }
  std::span<const int> Bins() const { return std::span(bins_).first(count_); }

 private:
  std::array<int, kMaxCandidates> bins_{};
  size_t count_ = 0;
};

struct AcceptedPeaks {
  CBinList peaks;  ///< The highest first.
  float score = 0;
};

AcceptedPeaks AcceptPeaks(Spectrum spectrum, const GridModuleParams& params) {
  const int topBin = BinCount(spectrum) - 1;
  const double threshold = NoiseFloor(spectrum, params) * params.MinRatio;

  // Each candidate, accepted or not, hides its zone from those after it.
  CBinList candidates;
  const auto unmasked = [&](int bin) {
    return bin == topBin || std::ranges::none_of(candidates.Bins(), [&](int candidate) {
             return bin >= candidate - params.MarginZone && bin < candidate + params.MarginZone;
           });
  };

  AcceptedPeaks accepted;
  int firstUnmasked = params.ScratchLine;
  for (int j = 0; j < std::min<int>(params.DeputyPeaks, kMaxCandidates); ++j) {
    const int bin = HighestBin(spectrum, firstUnmasked, unmasked).value_or(0);
    if (bin == 0 || spectrum[bin] == 0) break;
    while (!unmasked(firstUnmasked)) ++firstUnmasked;
    candidates.Add(bin);
    // The highest value at an end of the range is a slope and no peak.
    if (bin == firstUnmasked || bin == topBin || spectrum[bin] < threshold) continue;
    if (const std::optional<float> prominence = Prominence(spectrum, bin, params)) {
      accepted.peaks.Add(bin);
      accepted.score += *prominence;
    }
  }
  return accepted;
}

}  // namespace

GridPattern DetectGridPeaks(const Spectra& spectra, const GridModuleParams& params) {
  const int first = params.ScratchLine;
  if (BinCount(spectra.rows) - first < 2) return {};
  if (IsZero(spectra.rows) && IsZero(spectra.columns)) return {};

  const Spectrum rows = spectra.rows.subspan(first);
  const Spectrum columns = spectra.columns.subspan(first);
  const bool alongRows = RatioSpread(rows, columns) >= RatioSpread(columns, rows);
  const Spectrum spectrum = alongRows ? spectra.rows : spectra.columns;

  GridPattern pattern{alongRows ? Direction::Rows : Direction::Columns};
  const int main = HighestBin(spectrum, first, [](int) { return true; }).value_or(first);
  pattern.notchFrequencies[0] = Frequency(main, spectra);
  if (params.MaxPeaks <= 1) return pattern;

  const std::optional<int> second = HighestBin(spectrum, first, [&](int bin) {
    return (bin > first && bin <= main - params.MarginZone) || bin >= main + params.MarginZone;
  });
  if (second) pattern.notchFrequencies[1] = Frequency(*second, spectra);
  return pattern;
}

GridPattern DetectGridPeakByBlankUnits(const Spectra& spectra, const GridModuleParams& params) {
  const AcceptedPeaks rows = AcceptPeaks(spectra.rows, params);
  const AcceptedPeaks columns = AcceptPeaks(spectra.columns, params);
  if (rows.score == columns.score) return {};

  const bool alongRows = rows.score > columns.score;
  const std::span<const int> bins = (alongRows ? rows : columns).peaks.Bins();
  GridPattern pattern{alongRows ? Direction::Rows : Direction::Columns};
  const size_t count = std::min(
      {bins.size(), pattern.notchFrequencies.size(), static_cast<size_t>(params.MaxPeaks)});
  for (size_t slot = 0; slot < count; ++slot) {
    pattern.notchFrequencies[slot] = Frequency(bins[slot], spectra);
  }
  return pattern;
}

}  // namespace fpdcalib::grid
