/*
 * Evens out brightness steps between the bands of a preview image. ListPreviewBands finds the
 * borders in rows of the full frame: the exposure lines as `ends` and the first rows of later
 * bands as `starts`. InterpolatePreviewBands converts them to preview rows and levels the
 * stretches between them, in one pass for each list. RemedyPreviewBands is a separate route that
 * needs no list: it limits the pixels, fills the margins and leaves the step to
 * CorrectRowBoundaryRatio.
 */
#include "correction/exposure_line/preview.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "base/saturate.h"
#include "correction/exposure_line/exposure_status.h"
#include "correction/exposure_line/row_boundary.h"

namespace fpdcalib {
namespace {

/// Bands from row 0 on count only when they are whole, except for the first.
void ListWholeBands(int fullHeight, int period, int rowInBand, PreviewBands& bands) {
  // With 1000 rows, period 300 and row 100, the ends are 100, 400 and 700 and the starts 300 and
  // 600.
  bands.ends.push_back(rowInBand);
  for (int band = 1; band < fullHeight / period; ++band) {
    bands.ends.push_back(band * period + rowInBand);
    bands.starts.push_back(band * period);
  }
}

void ListShiftedBands(int fullHeight, int period, int firstBandRow, int rowInBand,
                      PreviewBands& bands) {
  // The rows above `firstBandRow` are the rest of an earlier band and may hold a line of their
  // own.
  if (rowInBand < firstBandRow) bands.ends.push_back(rowInBand);
  for (int64_t start = firstBandRow; start < fullHeight; start += period) {
    if (start + rowInBand < fullHeight) bands.ends.push_back(static_cast<int>(start + rowInBand));
    bands.starts.push_back(static_cast<int>(start));
  }
}

double RowMean(ConstFrameView area, int y) {
  const std::span<const uint16_t> row = area.Row(y);
  return std::accumulate(row.begin(), row.end(), 0.0) / area.Width();
}

/// Rows `first` to `end` - 1; the rows `first` - 1 and `end` + 1 exist.
void InterpolateBand(FrameView area, int first, int end, uint16_t clippingValue) {
  // Each side takes half the step: if the rows on either side of a border average 1000 and 1040,
  // the offsets are -20 above and +20 below, so both approach 1020.
  const double atFirst = (RowMean(area, first) - RowMean(area, first - 1)) / 2;
  const double atEnd = (RowMean(area, end) - RowMean(area, end + 1)) / 2;
  for (int y = first; y < end; ++y) {
    const double offset = (y - first) * (atEnd - atFirst) / (end - first) + atFirst;
    for (uint16_t& pixel : area.Row(y)) {
      // Pixels at the clipping value stay there, so that clipped areas remain uniform.
      if (pixel < clippingValue) pixel = ClampPixel(pixel - offset, clippingValue);
    }
  }
}

}  // namespace

PreviewBands ListPreviewBands(int fullHeight, int period, int firstBandRow, uint16_t expLine,
                              uint8_t expStatus) {
  PreviewBands bands;
  const int rowInBand = CountsHalfRows(expStatus, firstBandRow) ? expLine / 2 : expLine;
  if (!HasLineInEveryBand(expStatus)) {
    const int row = expLine % fullHeight;
    if (row > 0 && row < fullHeight - 1) bands.ends.push_back(row);
  } else if (rowInBand >= period || firstBandRow < 0) {
    // As `rowInBand` is never negative, this case also catches a period of 0 or less, which the
    // two list functions could not handle.
    bands.expLineError = true;
  } else if (firstBandRow == 0) {
    ListWholeBands(fullHeight, period, rowInBand, bands);
  } else {
    ListShiftedBands(fullHeight, period, firstBandRow, rowInBand, bands);
  }
  // The frame height closes both lists, so the last stretch reaches the bottom.
  bands.ends.push_back(fullHeight);
  bands.starts.push_back(fullHeight);
  return bands;
}

void InterpolatePreviewBands(FrameView preview, const PreviewBands& bands, int rowScale,
                             const Margins& margins, uint16_t clippingValue) {
  const Rect inner = InnerRect(preview.GetSize(), margins);
  if (inner.Empty()) return;
  const FrameView columns = preview.Sub({inner.left, 0, inner.right, preview.Height() - 1});
  const auto interpolateBetween = [&](std::span<const int> borders, int shift) {
    int first = inner.top + 1;
    for (const int border : borders) {
      const int end = std::min(border / rowScale + shift, inner.bottom - 1);
      if (first < end) InterpolateBand(columns, first, end, clippingValue);
      // A border at row 0 with shift -1 would give 0 here, and InterpolateBand reads the row
      // before `first`.
      first = std::max(end + 1, 1);
    }
  };
  interpolateBetween(bands.ends, 0);
  // A start row belongs to the new band, so the stretch before it ends one row earlier.
  interpolateBetween(bands.starts, -1);
}

void RemedyPreviewBands(FrameView preview, int16_t expLine, int16_t period, const Margins& margins,
                        uint16_t fullScale, uint16_t clippingValue) {
  const Rect inner = InnerRect(preview.GetSize(), margins);
  const uint16_t ceiling = std::min(fullScale, clippingValue);
  for (int y = 0; y < preview.Height(); ++y) {
    for (int x = 0; x < preview.Width(); ++x) {
      preview(y, x) = inner.Contains(y, x) ? std::min(preview(y, x), ceiling) : clippingValue;
    }
  }
  CorrectRowBoundaryRatio(preview, expLine, period, margins, ceiling);
}

}  // namespace fpdcalib
