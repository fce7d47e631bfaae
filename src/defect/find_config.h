// Everything the defect finder works from. The values arrive in this order: SetDefaults and
// ReadKeys at every configuration load, then SetupDefectFinder (defect/finder_setup.h) and the grid
// parts (defect/grid_parts.h) at every generation. docs/defect-detection.md explains the keys.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/image.h"
#include "defect/grid_partition.h"

namespace fpdcalib {

class CalibConfig;

/// The first pass tests the frames as they are, the second gain-normalised.
inline constexpr int kPassCount = 2;
inline constexpr int kStepsPerPass = 12;

template <class T>
using PerPass = std::array<T, kPassCount>;

/// Indices of DefectFindConfig::layouts; a pass's number is its own index.
enum LayoutIndex { kFirstPassLayout, kSecondPassLayout, kWeakCut6Layout, kLayoutCount };

/// Indices of DefectFindConfig::partitions.
enum PartitionIndex {
  kFirstPassCells,
  kFirstPassPairs,
  kSecondPassCells,
  kSecondPassPairs,
  kWeakCut5Cells,
  kWeakCut6Cells,
  kPartitionCount
};

/// The lines that WeakCut6 leaves out by default, the dummy lines included.
inline constexpr Margins kWeakCut6Border{4, 1, 4, 1};

/// Where a group of tests looks, and in which blocks.
struct TestLayout {
  /// Lines to leave out besides the dummy lines, as configured: in the unbinned full frame.
  Margins dummyLine = {};
  /// The same in the frame at hand; set by SetupDefectFinder.
  Margins adjustedDummyLine = {};
  Size gridLength = {};
  /// Sizes of the partial blocks along the edges; 0 for none.
  Margins gridEdge = {};
};

/// The keys "Cfg_StdWeakCut<n>Min" to "...Trim" of one number and pass.
struct WeakCut {
  float min = 0;
  float max = 0;
  float edgeMin = 0;
  float edgeMax = 0;
  float trim = 0;
};

/// Columns and rows that are cut out of every reference frame, both strictly ascending.
struct DroppedLines {
  std::vector<int> columns;
  std::vector<int> rows;

  /// What is left of a frame of `size`.
  Size Reduce(Size size) const {
    return {size.width - static_cast<int>(columns.size()),
            size.height - static_cast<int>(rows.size())};
  }
};

struct DefectFindConfig {
  /// A series has fewer doses than this.
  static constexpr int doseCapacity = 16;

  /// Sets the built-in values. Thresholds without one keep what an earlier ReadKeys gave them.
  /// `dummyMargins` are the effective ones, which the margins of WeakCut6 top up.
  void SetDefaults(int weakCut6GridLengthY = 0, const Margins& dummyMargins = {});

  /// Overrides the values with the keys of "calib.ini", with those of the child section too if
  /// `withChild` is set. False when the file had to be loaded again and could not be.
  bool ReadKeys(const CalibConfig& config, bool withChild = false);

  /// Clears the partitions and frees their cells.
  void DestroyGridParts();

  /// The frame without its dropped lines, on which all tests run.
  Size ReducedSize() const { return dropped.Reduce(size); }

  /// The dummy margins plus the further lines of one layout. Two opposite margins that would leave
  /// nothing of the reduced frame are both 0.
  Margins TestMargins(LayoutIndex layout) const;

  /// The thresholds of the keys numbered `number`, 1 to 9.
  WeakCut& GetWeakCut(int number, int pass) { return weakCuts[number - 1][pass]; }
  const WeakCut& GetWeakCut(int number, int pass) const { return weakCuts[number - 1][pass]; }

  // From the defaults and the keys.
  int findMethod = 0;
  bool enableOldStd = false;  ///< Variances are divided by n instead of n - 1.
  int baseValue = 0;          ///< Added to light minus dark.
  bool fullField = false;     ///< The panel has no dummy border, so its edges are tested too.
  int chamferLength = 0;
  Rect chamferReplaceArea;  ///< Its median fills the chamfer corners in methods 6 and 8.
  Margins fullFieldEdge;
  std::array<TestLayout, kLayoutCount> layouts;
  Size gridMinLength;
  int maxThreads = 0;
  bool enablePreGridPartition = false;  ///< Grid mode: the tests run on `partitions`.
  bool enableOutputGridPartition = false;
  bool enableReadGridFromFile = false;
  PerPass<int> hardCutMin{};
  PerPass<int> hardCutMax{};
  std::array<PerPass<WeakCut>, 9> weakCuts;
  int segmentLength = 0;  ///< Of the line test of method 8.

  // From SetupDefectFinder.
  Size size;
  Margins margins;  ///< The effective dummy margins.
  Margins adjustedFullFieldEdge;
  DroppedLines dropped;
  Rect keyArea;  ///< In the reduced frame.
  int doseCount = 0;
  std::array<int, doseCapacity> framesPerDose{};
  bool isProduct11 = false;
  /// The last frame of the series stays out of the gain image and becomes its second plane.
  bool dualFrame = false;
  bool debugOutput = false;

  /// Takes the place of the stored dark frames in every light-minus-dark difference, unless empty.
  /// It has the frame's size and belongs to the caller.
  ConstFrameView darkOverride;

  /// From the grid parts.
  std::array<CGridPartition, kPartitionCount> partitions;

  // Written by FindDefectPoints.
  /// The caller's map, of the frame's size.
  MapView pixelMap;
  /// The mean gain image of the highest dose: one plane, two for `dualFrame`, none if not wanted.
  std::vector<uint16_t> gainByDefect;
  /// Pixels newly marked by step `index % 12` of pass `index / 12`.
  std::array<int32_t, kPassCount * kStepsPerPass> stepCount{};
  /// The last frame in which that step marked more pixels than a row has.
  std::array<int32_t, kPassCount * kStepsPerPass> stepFrame{};
};

}  // namespace fpdcalib
