/*
 * Fills a DefectFindConfig in two stages: SetDefaults lays down the built-in values, then ReadKeys
 * puts the configured ones over them and raises negative margins to 0. Within a reading pass the
 * sections are taken in turn, and the order counts: a later key lands on the field that an earlier
 * one has set, and the find method must be known before the thresholds are read. TestMargins
 * belongs to a later stage, because it works on margins that are adjusted to the frame at hand.
 */
#include "defect/find_config.h"

#include <algorithm>
#include <string>

#include "config/calib_config.h"
#include "defect/margin_arithmetic.h"
#include "platform/format.h"

namespace fpdcalib {
namespace {

// `number` counts from 1 like the keys, as GetWeakCut expects it; `min` and `max` are indexed by
// pass.
struct DefaultFactors {
  int number;
  PerPass<float> min;
  PerPass<float> max;
};

// Each row holds a number, the minimum for both passes, then the maximum for both. Row 3 thus
// gives 6 and 6 in the first pass and 6.5 and 6.5 in the second. Numbers 8 and 9 have no row, so
// SetDefaults leaves them alone.
constexpr DefaultFactors kDefaultWeakCuts[] = {
    {1, {0.01F, 0.01F}, {6, 6}},  //
    {2, {0.01F, 0.01F}, {6, 6}},  //
    {3, {6, 6.5F}, {6, 6.5F}},    //
    {4, {6, 6}, {6, 6}},          //
    {5, {7, 7}, {7, 7}},          //
    {6, {6, 6}, {6, 6}},          //
    {7, {6, 6}, {6, 6}},
};

// The same layout for the edge factors: number 3 gets 12 for both limits in the first pass and 15
// in the second.
constexpr DefaultFactors kDefaultEdgeCuts[] = {
    {2, {0.001F, 0.001F}, {10, 10}},
    {3, {12, 15}, {12, 15}},
};

/// Ends the name of a key.
constexpr PerPass<const char*> kPassSuffix = {"", "2"};

/// Reads `prefix` + "Left" + `suffix` and so on.
void ReadSides(const CSectionReader& keys, const std::string& prefix, const char* suffix,
               Margins& sides) {
  keys.Read(prefix + "Left" + suffix, &sides.left);
  keys.Read(prefix + "Top" + suffix, &sides.top);
  keys.Read(prefix + "Right" + suffix, &sides.right);
  keys.Read(prefix + "Bottom" + suffix, &sides.bottom);
}

/// Reads the key for both axes, and over it those for one.
void ReadLengths(const CSectionReader& keys, const std::string& prefix, const char* suffix,
                 Size& lengths) {
  // The order of the list makes the single axis win. With suffix "2", a "Cfg_GridLength2" of 128
  // and a "Cfg_GridLengthY2" of 64 give 128 x 64.
  keys.Read({{prefix + suffix, &lengths.width},
             {prefix + suffix, &lengths.height},
             {prefix + "X" + suffix, &lengths.width},
             {prefix + "Y" + suffix, &lengths.height}});
}

void ReadLayout(const CSectionReader& keys, const char* suffix, TestLayout& layout) {
  ReadSides(keys, "Cfg_DummyLine", suffix, layout.dummyLine);
  ReadLengths(keys, "Cfg_GridLength", suffix, layout.gridLength);
  const std::string edge = "Cfg_GridEdge";
  keys.Read({{edge + "L" + suffix, &layout.gridEdge.left},
             {edge + "T" + suffix, &layout.gridEdge.top},
             {edge + "R" + suffix, &layout.gridEdge.right},
             {edge + "B" + suffix, &layout.gridEdge.bottom}});
}

void ReadLayouts(const CSectionReader& keys, DefectFindConfig& record) {
  ReadSides(keys, "Cfg_FullFieldEdge", "", record.fullFieldEdge);
  ReadSides(keys, "Cfg_WeakCut6Dummy", "", record.layouts[kWeakCut6Layout].dummyLine);
  ReadLengths(keys, "Cfg_GridMinLength", "", record.gridMinLength);

  TestLayout& first = record.layouts[kFirstPassLayout];
  TestLayout& second = record.layouts[kSecondPassLayout];
  ReadLayout(keys, kPassSuffix[0], first);
  // The second pass starts from the grid of the first and departs from it only through keys that
  // end in "2". So the copy has to stand between the two reads. The dummy lines are not copied;
  // they stay separate for each pass.
  second.gridLength = first.gridLength;
  second.gridEdge = first.gridEdge;
  ReadLayout(keys, kPassSuffix[1], second);
}

void ReadThresholds(const CSectionReader& keys, DefectFindConfig& record) {
  for (int pass = 0; pass < kPassCount; ++pass) {
    const char* suffix = kPassSuffix[pass];
    keys.Read(FormatString("Cfg_StdHardCut1Min%s", suffix), &record.hardCutMin[pass]);
    keys.Read(FormatString("Cfg_StdHardCut1Max%s", suffix), &record.hardCutMax[pass]);
    for (int number = 1; number <= std::ssize(record.weakCuts); ++number) {
      // The pass suffix comes after the name: number 3 in the second pass reads
      // "Cfg_StdWeakCut3EdgeMin2".
      const auto key = [&](const char* name) {
        return FormatString("Cfg_StdWeakCut%d%s%s", number, name, suffix);
      };
      WeakCut& cut = record.GetWeakCut(number, pass);
      keys.Read({{key("Min"), &cut.min},
                 {key("Max"), &cut.max},
                 {key("EdgeMin"), &cut.edgeMin},
                 {key("EdgeMax"), &cut.edgeMax},
                 {key("Trim"), &cut.trim}});
    }
  }
  // Method 8 uses number 4 of the second pass for its line test, with four fields that get their
  // values from keys of other names. This follows the loop, which has just read the ordinary keys
  // into the same fields, so that the special keys prevail.
  if (record.findMethod != 8) return;
  WeakCut& lineTest = record.GetWeakCut(4, 1);
  keys.Read({{"Cfg_StdWeakCut4MM2", &lineTest.min},
             {"Cfg_StdWeakCut4D2", &lineTest.max},
             {"Cfg_StdWeakCut4L2", &lineTest.edgeMin},
             {"Cfg_StdWeakCut4G2", &lineTest.edgeMax},
             {"Cfg_StdWeakCut4S2", &record.segmentLength}});
}

void ReadPass(const CKeyPass& pass, DefectFindConfig& record) {
  pass.Section("offset").Read("Cfg_Base", &record.baseValue);
  pass.Section("else").Read({
      {"Cfg_EnableFullField", &record.fullField},
      {"Cfg_ChamferingLength", &record.chamferLength},
  });
  const CSectionReader keys = pass.Section("defect");
  // These keys go first because ReadThresholds branches on `findMethod`.
  keys.Read({
      {"Cfg_EnableOldStd", &record.enableOldStd},
      {"Cfg_FindMethod", &record.findMethod},
      {"Cfg_ChamferingReplaceAreaLeft", &record.chamferReplaceArea.left},
      {"Cfg_ChamferingReplaceAreaTop", &record.chamferReplaceArea.top},
      {"Cfg_ChamferingReplaceAreaRight", &record.chamferReplaceArea.right},
      {"Cfg_ChamferingReplaceAreaBottom", &record.chamferReplaceArea.bottom},
      {"Cfg_FindDefectMaxThreads", &record.maxThreads},
      {"Cfg_EnablePreGridPartition", &record.enablePreGridPartition},
      {"Cfg_EnableOutputGridPartition", &record.enableOutputGridPartition},
      {"Cfg_EnableReadGridFromFile", &record.enableReadGridFromFile},
  });
  ReadLayouts(keys, record);
  ReadThresholds(keys, record);
}

}  // namespace

// Has to run before ReadKeys, since it would overwrite what the keys have set.
void DefectFindConfig::SetDefaults(int weakCut6GridLengthY, const Margins& dummyMargins) {
  findMethod = 2;
  maxThreads = 4;
  enablePreGridPartition = enableOutputGridPartition = enableReadGridFromFile = false;
  fullField = enableOldStd = false;
  chamferReplaceArea = {-1, -1, -1, -1};

  hardCutMin.fill(5000);
  hardCutMax.fill(65000);
  for (int pass = 0; pass < kPassCount; ++pass) {
    for (const DefaultFactors& row : kDefaultWeakCuts) {
      GetWeakCut(row.number, pass).min = row.min[pass];
      GetWeakCut(row.number, pass).max = row.max[pass];
    }
    for (const DefaultFactors& row : kDefaultEdgeCuts) {
      GetWeakCut(row.number, pass).edgeMin = row.min[pass];
      GetWeakCut(row.number, pass).edgeMax = row.max[pass];
    }
  }

  fullFieldEdge = {};
  gridMinLength = {32, 32};
  // Replaces the layouts as a whole, so dummy lines and grid edges fall back to 0. The settings
  // for WeakCut6 must therefore follow.
  layouts.fill({.gridLength = {256, 256}});
  layouts[kWeakCut6Layout].gridLength = {64, weakCut6GridLengthY};
  // Only what the dummy margins do not cover already is left out in addition. With dummy margins
  // of 2, a border of 4 leaves 2 more lines, and a border of 1 leaves -1, which becomes 0.
  layouts[kWeakCut6Layout].dummyLine = AtLeastZero(Subtract(kWeakCut6Border, dummyMargins));
}

bool DefectFindConfig::ReadKeys(const CalibConfig& config, bool withChild) {
  const bool read =
      config.ReadCalibIni(withChild, [this](const CKeyPass& pass) { ReadPass(pass, *this); });
  for (TestLayout& layout : layouts) {
    // Done after all passes over the file, so that a child section cannot bring a negative value
    // back, and also when reading has failed.
    layout.dummyLine = AtLeastZero(layout.dummyLine);
    layout.gridEdge.left = std::max(layout.gridEdge.left, 0);
    layout.gridEdge.right = std::max(layout.gridEdge.right, 0);
  }
  return read;
}

void DefectFindConfig::DestroyGridParts() {
  for (CGridPartition& partition : partitions) partition.Clear();
}

Margins DefectFindConfig::TestMargins(LayoutIndex layout) const {
  // Needs `adjustedDummyLine`, `margins`, `size` and `dropped` from SetupDefectFinder. In a
  // reduced frame 100 wide, sums of 60 on the left and 40 on the right leave no column, so both
  // become 0.
  return DropExcessive(Add(layouts[layout].adjustedDummyLine, margins), ReducedSize());
}

}  // namespace fpdcalib
