#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/image.h"
#include "base/parallel.h"
#include "defect/find_config.h"
#include "defect/finder/find_result.h"
#include "defect/finder/reference_frames.h"

namespace fpdcalib {

/// Thrown to end a search; FindDefectPoints answers with its result.
struct SearchFailure {
  FindResult result;
};

/// Limits `value` to the range of a pixel and drops its fraction; 0 for NaN. Vectorises.
inline uint16_t TruncateToPixel(float value) {
  return static_cast<uint16_t>(static_cast<int>(std::min(std::max(0.0F, value), 65535.0F)));
}

/// TruncateToPixel(std::round(value)), for every float, without a library call.
inline uint16_t RoundToPixel(float value) {
  constexpr float kJustBelowHalf = 0x1.fffffep-2F;
  return TruncateToPixel(value + kJustBelowHalf);
}

/// One run of the defect finder: its frames, and what the first pass leaves to the second. All
/// images have the reduced size.
class CSearch {
 public:
  using PairVisitor = std::function<void(FramePair& pair, int frameNumber)>;

  CSearch(const std::wstring& dir, DefectFindConfig& cfg);

  DefectFindConfig& Config() const { return cfg_; }
  /// How many threads are worth starting on frames of this size.
  int Threads() const { return threads_; }

  /// A zeroed work buffer that lasts as long as the search. The threads share the zeroing, whose
  /// page faults would otherwise be a third of a search.
  template <class T>
  ImageView<T> Allocate() {
    const ImageView<T> buffer = AddBuffer(sizeof(T)).template Plane<T>(cfg_.ReducedSize());
    Clear(buffer);
    return buffer;
  }

  template <class T>
  void Clear(ImageView<T> buffer) const {
    ForEachPixel([](T& pixel) { pixel = 0; }, buffer);
  }

  /// Calls `operation` with the pixel of each view, for all positions, in bands on threads.
  template <class Operation, class... Pixel>
  void ForEachPixel(Operation operation, ImageView<Pixel>... views) const {
    const auto onRow = [](Operation onPixel, int width, Pixel*... rows) {
      for (int x = 0; x < width; ++x) onPixel(rows[x]...);
    };
    const Size size = cfg_.ReducedSize();
    RunInBands(size.height, threads_, [&](Band band) {
      for (int y = band.begin; y < band.end; ++y)
        onRow(operation, size.width, views.Row(y).data()...);
    });
  }

  /// Visits `count` pairs from `firstNumber` on, without their dropped lines. The visitor may
  /// change a pair or take it away.
  void ForEachPair(int firstNumber, int count, const PairVisitor& visit);

  /// The dark frame that is subtracted from the light frame of `pair`.
  ConstFrameView Subtrahend(FramePair& pair) const;

  /// The base value, limited to where it no longer changes a clamped difference.
  int LimitedBase() const;

  /// Adds light minus dark to the gain image.
  void AddToGain(FramePair& pair);

  /// Turns that sum of `frames` differences into their mean, and hands it to `gainByDefect`.
  void FinishGain(int frames);
  ImageView<const float> Gain() const { return gain_; }

  /// Hands the difference of `pair` to the second plane of `gainByDefect`.
  void KeepSecondGainPlane(FramePair& pair);

  /// Sets the level to which Normalise scales.
  void SetKeyMean(float keyMean) { keyMean_ = keyMean; }

  /// Replaces the light frame by (light - dark) * keyMean / gain + `base`; 0 where there is no
  /// gain.
  void Normalise(FramePair& pair, int base) const;

  /// With debug output on and a folder "dftgain", writes a normalised frame there.
  void DumpNormalised(ConstFrameView light, int frameNumber) const;

 private:
  CDataBlock& AddBuffer(size_t bytesPerPixel);
  void LoadPair(int frameNumber, FramePair& pair) const;
  template <class Operation, class... Pixel>
  void FillGainPlane(size_t plane, Operation operation, ImageView<Pixel>... views);

  DefectFindConfig& cfg_;
  ReferenceSource source_;
  int threads_;
  std::vector<CDataBlock> buffers_;
  FramePair current_;
  FramePair next_;
  Frame overrideCopy_;
  ConstFrameView darkOverride_;
  ImageView<float> gain_;
  float keyMean_ = 0;
};

}  // namespace fpdcalib
