// A grid is a sharp peak in the spectrum of every line that crosses its stripes, at the same bin
// whatever the line's phase. Averaging the magnitudes over all lines keeps that peak and smooths
// the noise under it.
#include "restoration/grid/grid_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "restoration/grid/peak_search.h"

namespace fpdcalib::grid {
namespace {

constexpr GridPattern kFixedPattern{Direction::Columns, {0.09964286F, 0.9032143F, -1, -1, -1, -1}};

/// Without the two zeros at its ends.
std::vector<float> HannWindow(int length) {
  std::vector<float> window(length);
  for (int k = 1; k <= length; ++k) {
    const double angle = 2 * std::numbers::pi * k / (length + 1);
    window[k - 1] = static_cast<float>(0.5 * (1 - std::cos(angle)));
  }
  return window;
}

}  // namespace

CGridDetector::Axis::Axis(Direction lines, int lineLength, const GridSettings& settings)
    : direction(lines), spectrum(settings.detectLength / 2) {
  // Only a line that runs through the margins can be longer than every transform.
  if (lineLength > settings.filterLength) {
    firstSample = lineLength / 2 - settings.detectLength / 2;
    lineLength = settings.detectLength;
  }
  window = HannWindow(lineLength);
}

CGridDetector::CGridDetector(const GridSettings& settings)
    : settings_(settings),
      walker_(settings.detectionArea.Height()),
      transform_(settings.detectLength),
      rows_(Direction::Rows, settings.detectionArea.Width(), settings),
      columns_(Direction::Columns, settings.detectionArea.Height(), settings) {}

GridPattern CGridDetector::Detect(ConstFrameView frame) {
  const GridPattern found = Search(frame);
  if (found.direction == Direction::None) return found;
  if (!detected_ || settings_.params.Independent) detected_ = found.notchFrequencies;
  return {found.direction, *detected_};
}

GridPattern CGridDetector::Search(ConstFrameView frame) {
  if (settings_.detector == Detector::Fixed) return kFixedPattern;
  const ConstFrameView area = frame.Sub(settings_.detectionArea);
  MeasureSpectrum(area, rows_);
  MeasureSpectrum(area, columns_);
  const Spectra spectra{rows_.spectrum, columns_.spectrum, settings_.detectLength};
  return settings_.detector == Detector::Peaks
             ? DetectGridPeaks(spectra, settings_.params)
             : DetectGridPeakByBlankUnits(spectra, settings_.params);
}

void CGridDetector::MeasureSpectrum(ConstFrameView area, Axis& axis) {
  std::ranges::fill(axis.spectrum, 0.0F);
  int lineCount = 0;
  walker_.ForEachLine(area, axis.direction, [&](std::span<const uint16_t> line) {
    AddMagnitudes(line.subspan(axis.firstSample, axis.window.size()), axis);
    ++lineCount;
  });
  for (float& magnitude : axis.spectrum) magnitude /= static_cast<float>(lineCount);
}

void CGridDetector::AddMagnitudes(std::span<const uint16_t> line, Axis& axis) {
  // Divided in double precision, so that a constant line leaves exact zeros.
  const double sum = std::accumulate(line.begin(), line.end(), uint32_t{0});
  const auto mean = static_cast<float>(sum / static_cast<double>(line.size()));

  const std::span<float> samples = transform_.Samples();
  const size_t count = std::min(line.size(), samples.size());
  for (size_t k = 0; k < count; ++k) {
    samples[k] = (static_cast<float>(line[k]) - mean) * axis.window[k];
  }
  std::ranges::fill(samples.subspan(count), 0.0F);

  const std::span<const float> bins = transform_.Forward();
  for (size_t k = 0; k < axis.spectrum.size(); ++k) {
    axis.spectrum[k] += std::sqrt(bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1]);
  }
}

}  // namespace fpdcalib::grid
