#include "restoration/grid/lines.h"

#include <immintrin.h>

#include <cassert>

#include "platform/processor.h"

namespace fpdcalib::grid {
namespace {

constexpr int kTile = 8;

/// Transposes the pixels of `source` that lie in `area`.
void TransposeScalar(ConstFrameView source, const Rect& area, FrameView target) {
  for (int y = area.top; y <= area.bottom; ++y) {
    for (int x = area.left; x <= area.right; ++x) target(x, y) = source(y, x);
  }
}

/// Three perfect shuffles of eight rows of eight pixels leave the columns.
FPDCALIB_AVX2 void TransposeTile(ConstFrameView source, int top, int left, FrameView target) {
  __m128i rows[kTile];
  for (int i = 0; i < kTile; ++i) {
    rows[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&source(top + i, left)));
  }
  for (int round = 0; round < 3; ++round) {
    __m128i mixed[kTile];
    for (int i = 0; i < kTile / 2; ++i) {
      mixed[2 * i] = _mm_unpacklo_epi16(rows[i], rows[i + kTile / 2]);
      mixed[2 * i + 1] = _mm_unpackhi_epi16(rows[i], rows[i + kTile / 2]);
    }
    for (int i = 0; i < kTile; ++i) rows[i] = mixed[i];
  }
  for (int i = 0; i < kTile; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&target(left + i, top)), rows[i]);
  }
}

/// Transposes the top-left `size` pixels, a whole number of tiles. It goes down the narrower image,
/// the strip of a frame, and is done with each of its cache lines before they evict one another.
FPDCALIB_AVX2 void TransposeTiles(ConstFrameView source, Size size, FrameView target) {
  const bool tall = size.width < size.height;
  for (int along = 0; along < std::max(size.width, size.height); along += kTile) {
    for (int across = 0; across < std::min(size.width, size.height); across += kTile) {
      TransposeTile(source, tall ? along : across, tall ? across : along, target);
    }
  }
}

}  // namespace

void Transpose(ConstFrameView source, FrameView target) {
  assert(source.Width() == target.Height() && source.Height() == target.Width());
  Size tiled;
  if (HasAvx2()) {
    tiled = {source.Width() / kTile * kTile, source.Height() / kTile * kTile};
    TransposeTiles(source, tiled, target);
  }
  TransposeScalar(source, {tiled.width, 0, source.Width() - 1, tiled.height - 1}, target);
  TransposeScalar(source, {0, tiled.height, source.Width() - 1, source.Height() - 1}, target);
}

}  // namespace fpdcalib::grid
