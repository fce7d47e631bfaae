/*
 * Applies the writes that WalkDefects issues, either straight to a frame or by way of a recorded
 * plan. One sink computes and stores each pixel at once; the other stores targets, kinds and
 * source indices, which ExecuteDefectCorrectionPlan replays on a frame later. Both ways work in
 * place, so the order of the writes is part of the result: later means read pixels that earlier
 * writes repaired.
 */
#include "correction/repair/pixel_repair.h"

#include <cassert>
#include <span>

#include "base/saturate.h"

namespace fpdcalib {
namespace {

// Needs at least one source, as the sink's contract promises, because it divides by their number.
// The mean is cut to a whole number: 5 and 6 give 5.
uint16_t MeanOf(const uint16_t* pixels, std::span<const int32_t> sources) {
  uint32_t sum = 0;
  for (const int32_t source : sources) sum += pixels[source];
  return static_cast<uint16_t>(sum / static_cast<uint32_t>(sources.size()));
}

// The five-point forms exist twice on purpose: precision and order of summation decide on which
// side of a whole number a result falls, and both variants are in use.

double InterpolateDirectly(RepairKind kind, const uint16_t* pixels, std::span<const int32_t> from) {
  const auto s = [&](int i) -> double { return pixels[from[i]]; };
  if (kind == RepairKind::FirstOfPair) {
    // The weights add up to 1, so a flat area keeps its level. Two of them are negative, so the
    // result can leave the pixel range and has to be clamped: a 1000 in source 1 among zeros gives
    // -300.
    return 0.5 * s(0) - 0.3 * s(1) + 0.5 * s(2) + 0.5 * s(3) - 0.2 * s(4);
  }
  return 0.5 * s(0) - 0.2 * s(1) + 0.5 * s(2) + 0.5 * s(3) - 0.3 * s(4);
}

float InterpolateByPlan(RepairKind kind, const uint16_t* pixels, std::span<const int32_t> from) {
  const auto s = [&](int i) -> float { return pixels[from[i]]; };
  if (kind == RepairKind::FirstOfPair) {
    // Same weights as in InterpolateDirectly, with source 4 added before source 3. Reordering the
    // terms can change the rounding and with it the pixel.
    return 0.5F * s(0) - 0.3F * s(1) + 0.5F * s(2) - 0.2F * s(4) + 0.5F * s(3);
  }
  return -0.3F * s(4) + 0.5F * s(0) + 0.5F * s(2) + 0.5F * s(3) - 0.2F * s(1);
}

class FrameWriter final : public IRepairSink {
 public:
  FrameWriter(FrameView frame, uint16_t fullScale) : pixels_(frame.Data()), fullScale_(fullScale) {}

  void Write(RepairKind kind, int32_t target, std::span<const int32_t> sources) override {
    pixels_[target] = kind == RepairKind::Mean
                          ? MeanOf(pixels_, sources)
                          : ClampPixel(InterpolateDirectly(kind, pixels_, sources), fullScale_);
  }

 private:
  // Not owned: the frame's memory must outlive the writer.
  uint16_t* pixels_;
  uint16_t fullScale_;
};

class PlanRecorder final : public IRepairSink {
 public:
  explicit PlanRecorder(DefectCorrectionPlan& plan) : plan_(plan) {}

  void Write(RepairKind kind, int32_t target, std::span<const int32_t> sources) override {
    // The count fits a byte, as the largest set that the walk passes is the outermost ring with 15
    // pixels.
    plan_.entries.push_back({target, kind, static_cast<uint8_t>(sources.size())});
    plan_.sources.insert(plan_.sources.end(), sources.begin(), sources.end());
  }

 private:
  DefectCorrectionPlan& plan_;
};

}  // namespace

void CorrectDefectPixels(FrameView frame, const DefectLayout& defects, uint16_t fullScale) {
  // Comes before the assertion, so that a layout without a map is accepted for a frame of whatever
  // size.
  if (defects.map.Empty()) return;
  assert(frame.IsContiguous() && frame.GetSize() == defects.map.GetSize());
  FrameWriter writer(frame, fullScale);
  WalkDefects(defects, writer);
}

DefectCorrectionPlan BuildDefectCorrectionPlan(const DefectLayout& defects) {
  DefectCorrectionPlan plan;
  PlanRecorder recorder(plan);
  WalkDefects(defects, recorder);
  return plan;
}

void ExecuteDefectCorrectionPlan(FrameView frame, const DefectCorrectionPlan& plan,
                                 uint16_t fullScale) {
  uint16_t* pixels = frame.Pixels().data();
  // Entries store no offset; their place in `sources` follows from the counts before them. Counts
  // of 8 and 5 take indices 0 to 7 and 8 to 12, so entries must not be skipped or reordered.
  const int32_t* next = plan.sources.data();
  for (const PlanEntry& entry : plan.entries) {
    const std::span sources(next, entry.sourceCount);
    next += entry.sourceCount;
    pixels[entry.target] =
        entry.kind == RepairKind::Mean
            ? MeanOf(pixels, sources)
            : ClampPixel(InterpolateByPlan(entry.kind, pixels, sources), fullScale);
  }
}

}  // namespace fpdcalib
