/*
 * Supplies the search with its work buffers, its frame pairs and the gain arithmetic. Pairs are
 * read from disk, cut to the reduced size and handed to a visitor. The gain image is built in a
 * fixed order: AddToGain for each pair, then FinishGain once, and after SetKeyMean the light
 * frames can be normalised. Loading and memory errors leave as SearchFailure.
 */
#include "defect/finder/search.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "base/saturate.h"
#include "defect/finder/dropped_lines.h"
#include "platform/file_system.h"
#include "platform/processor.h"

namespace fpdcalib {
namespace {

constexpr size_t kMinPixelsPerThread = size_t{128} * 128;

/// A smaller gain counts as none.
constexpr float kMinGain = 1e-5F;

// A frame of 256 x 128 is worth 2 threads at 16384 pixels each, if the record and the processor
// allow them. Tiny frames still get 1.
int ThreadsFor(const DefectFindConfig& cfg) {
  const auto worthwhile = static_cast<int>(cfg.size.Area() / kMinPixelsPerThread);
  return std::max(std::min({cfg.maxThreads, LogicalProcessorCount(), worthwhile}), 1);
}

}  // namespace

// Allocate uses cfg_, threads_ and buffers_, so gain_ must stay declared after them. Without a
// folder "dftframes" the raw files are read. darkOverride_ is a view into overrideCopy_, which is
// packed in place.
CSearch::CSearch(const std::wstring& dir, DefectFindConfig& cfg)
    : cfg_(cfg),
      source_{dir, cfg.size, cfg.margins, !IsDirectory(dir + L"dftframes")},
      threads_(ThreadsFor(cfg)),
      overrideCopy_(cfg.darkOverride),
      gain_(Allocate<float>()) {
  if (!overrideCopy_.Empty()) darkOverride_ = RemoveDummyLines(overrideCopy_, cfg.dropped);
}

// The reference holds only until the next call, which may move the blocks within the vector.
CDataBlock& CSearch::AddBuffer(size_t bytesPerPixel) try {
  return buffers_.emplace_back(
      CDataBlock::Uninitialized(cfg_.ReducedSize().Area() * bytesPerPixel));
} catch (const std::bad_alloc&) {
  throw SearchFailure{FindResult::OutOfMemory};
}

void CSearch::LoadPair(int frameNumber, FramePair& pair) const try {
  const FindResult result = LoadDefectFrames(source_, frameNumber, pair);
  if (result != FindResult::Ok) throw SearchFailure{result};
  pair.Reduce(cfg_.dropped);
} catch (const std::bad_alloc&) {
  throw SearchFailure{FindResult::OutOfMemory};
}

// With several threads, three pairs run as: load 1; visit 1 and load 2; visit 2 and load 3; visit
// 3. The visitor may therefore run on another thread than the caller's, while the next pair is
// loading.
void CSearch::ForEachPair(int firstNumber, int count, const PairVisitor& visit) {
  for (int index = 0; index < count; ++index) {
    const int number = firstNumber + index;
    if (index == 0 || threads_ == 1) LoadPair(number, current_);
    if (index == count - 1 || threads_ == 1) {
      visit(current_, number);
      continue;
    }
    // Reading a pair takes about as long as testing one, so the two overlap.
    RunOnThreads(
        2, [&](int task) { task == 0 ? LoadPair(number + 1, next_) : visit(current_, number); });
    // The pair just loaded becomes the current one, and the buffers of the visited one serve the
    // next load.
    std::swap(current_, next_);
  }
}

ConstFrameView CSearch::Subtrahend(FramePair& pair) const {
  return darkOverride_.Empty() ? pair.Dark() : darkOverride_;
}

int CSearch::LimitedBase() const {
  // A difference lies between -65535 and 65535. A base of -65535 already clamps every result to 0
  // and one of 131070 to 65535, so going further changes nothing and could only overflow the int.
  return std::clamp<int>(cfg_.baseValue, -UINT16_MAX, 2 * UINT16_MAX);
}

void CSearch::AddToGain(FramePair& pair) {
  ForEachPixel([](float& sum, int light, int dark) { sum += static_cast<float>(light - dark); },
               gain_, pair.Light(), Subtrahend(pair));
}

template <class Operation, class... Pixel>
void CSearch::FillGainPlane(size_t plane, Operation operation, ImageView<Pixel>... views) {
  const size_t area = cfg_.size.Area();
  // A vector too short for this plane means that it is skipped: with 100 pixels, plane 1 needs 200
  // elements.
  if (cfg_.gainByDefect.size() < (plane + 1) * area) return;
  const FrameView reduced = Allocate<uint16_t>();
  ForEachPixel(operation, reduced, views...);
  InsertDummyLinesU16(reduced, cfg_.dropped, {&cfg_.gainByDefect[plane * area], cfg_.size});
}

// Must run once, after the last AddToGain, as it divides in place. The base goes only into the
// plane handed out; gain_ stays without it, because Normalise divides by it.
void CSearch::FinishGain(int frames) {
  ForEachPixel([count = static_cast<float>(frames)](float& gain) { gain /= count; }, gain_);
  const auto base = static_cast<float>(cfg_.baseValue);
  FillGainPlane(
      0, [base](uint16_t& pixel, float gain) { pixel = TruncateToPixel(gain + base); }, Gain());
}

void CSearch::KeepSecondGainPlane(FramePair& pair) {
  const auto difference = [base = LimitedBase()](uint16_t& pixel, int light, int dark) {
    pixel = ClampPixel(light - dark + base);
  };
  FillGainPlane(1, difference, pair.Light(), Subtrahend(pair));
}

void CSearch::Normalise(FramePair& pair, int base) const {
  const auto normalise = [keyMean = keyMean_, offset = static_cast<float>(base)](
                             uint16_t& light, int dark, float gain) {
    // Light 1100, dark 100, gain 2000 and key mean 1500 give 750 plus the base. A gain of 0 yields
    // infinity or NaN, which RoundToPixel brings into range; the factor in the next line then
    // makes it 0, without the base.
    const uint16_t value = RoundToPixel(static_cast<float>(light - dark) * keyMean / gain + offset);
    light = value * (std::abs(gain) >= kMinGain);
  };
  ForEachPixel(normalise, pair.Light(), Subtrahend(pair), Gain());
}

void CSearch::DumpNormalised(ConstFrameView light, int frameNumber) const {
  // A dump that cannot be written is no reason to lose the calibration.
  if (cfg_.debugOutput && IsDirectory(source_.dir + L"dftgain")) {
    WriteU16RawFile(light, RawFramePath(source_.dir, L"dftgain", frameNumber));
  }
}

}  // namespace fpdcalib
