#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <string>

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

/// Limits `value` to the range of a pixel and drops its fraction.
inline uint16_t TruncateToPixel(float value) {
  return static_cast<uint16_t>(static_cast<int>(std::min(std::max(0.0F, value), 65535.0F)));
}

/// The same with the nearest whole number, halves going up. Unlike std::round it vectorises.
inline uint16_t RoundToPixel(float value) {
  const float limited = std::min(std::max(0.0F, value), 65535.0F);
  const int whole = static_cast<int>(limited);
  return static_cast<uint16_t>(whole + (limited - static_cast<float>(whole) >= 0.5F));
}

/// One run of the defect finder: its frames, and what the first pass leaves to the second. All
/// images have the reduced size.
class CSearch {
 public:
  using PairVisitor = std::function<void(CFramePair& pair, int frameNumber)>;

  CSearch(const std::wstring& dir, DefectFindConfig& cfg);

  DefectFindConfig& Config() const { return cfg_; }
  /// How many threads are worth starting on frames of this size.
  int Threads() const { return threads_; }

  /// A zeroed work buffer.
  template <class T>
  Image<T> Allocate() const try {
    return Image<T>(cfg_.ReducedSize());
  } catch (const std::bad_alloc&) {
    throw SearchFailure{FindResult::OutOfMemory};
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

  /// Visits `count` pairs from `firstNumber` on, without their dropped lines.
  void ForEachPair(int firstNumber, int count, const PairVisitor& visit) const;

  /// The dark frame that is subtracted from the light frame of `pair`.
  ConstFrameView Subtrahend(CFramePair& pair) const;

  /// The base value, limited to where it no longer changes a clamped difference.
  int LimitedBase() const;

  /// Adds light minus dark to the gain image.
  void AddToGain(CFramePair& pair);

  /// Turns that sum of `frames` differences into their mean, and hands it to `gainByDefect`.
  void FinishGain(int frames);
  ImageView<const float> Gain() const { return gain_; }

  /// Hands the difference of `pair` to the second plane of `gainByDefect`.
  void KeepSecondGainPlane(CFramePair& pair) const;

  /// Sets the level to which Normalise scales.
  void SetKeyMean(float keyMean) { keyMean_ = keyMean; }

  /// Replaces the light frame by (light - dark) * keyMean / gain + `base`; 0 where there is no
  /// gain.
  void Normalise(CFramePair& pair, int base) const;

  /// With debug output on and a folder "dftgain", writes a normalised frame there.
  void DumpNormalised(ConstFrameView light, int frameNumber) const;

 private:
  CFramePair LoadPair(int frameNumber) const;
  template <class Operation, class... Pixel>
  void FillGainPlane(size_t plane, Operation operation, ImageView<Pixel>... views) const;

  DefectFindConfig& cfg_;
  ReferenceSource source_;
  int threads_;
  Frame overrideCopy_;
  ConstFrameView darkOverride_;
  Image<float> gain_;
  float keyMean_ = 0;
};

}  // namespace fpdcalib
