// The find methods, which "Cfg_FindMethod" chooses by number. All run the hard cut, the response
// test and WeakCut3; this table says what each adds. docs/defect-detection.md tells it in words.
#pragma once

#include <iterator>

#include "base/image.h"
#include "defect/finder/search.h"

namespace fpdcalib {

/// Which frames a method looks at, and so which function runs it.
enum class Scope { AllDoses, FirstDose };

/// When single frames are searched for outliers: dark frames in the first pass (WeakCut4), light
/// frames in the second (WeakCut5).
enum class Outliers {
  Never,
  WithEachFrame,
  /// In rounds of their own, raw light frames too, after milder hard cut and response tests.
  AfterDoses,
};

/// The test of the dark frames in the second pass (WeakCut6), by the pixels its sigma is over.
enum class DarkTest { None, AllPixels, UnmarkedPixels };

enum class LineTest { None, ColumnMedians, FixedColumns, Segments };

struct FindMethod {
  Scope scope = Scope::AllDoses;
  bool noise = false;  ///< Tests the temporal noise of each pixel (WeakCut1 and WeakCut2).
  Outliers outliers = Outliers::Never;
  DarkTest darkTest = DarkTest::None;
  LineTest lineTest = LineTest::None;
};

inline constexpr FindMethod kFindMethods[] = {
    /* 0 */ {.noise = true},
    /* 1 */ {.outliers = Outliers::WithEachFrame},
    /* 2 */ {.noise = true, .darkTest = DarkTest::UnmarkedPixels},
    /* 3 */ {.outliers = Outliers::WithEachFrame, .darkTest = DarkTest::UnmarkedPixels},
    /* 4 */ {.noise = true, .lineTest = LineTest::ColumnMedians},
    /* 5 */ {.outliers = Outliers::AfterDoses},
    /* 6 */ {.scope = Scope::FirstDose},
    /* 7 */ {.noise = true, .lineTest = LineTest::FixedColumns},
    /* 8 */ {.scope = Scope::FirstDose, .lineTest = LineTest::Segments},
    /* 9 */ {.noise = true, .darkTest = DarkTest::AllPixels},
    /* 10 */ {.outliers = Outliers::WithEachFrame, .darkTest = DarkTest::AllPixels},
};

/// An unknown number adds nothing.
constexpr FindMethod GetFindMethod(int number) {
  return number >= 0 && number < std::ssize(kFindMethods) ? kFindMethods[number] : FindMethod{};
}

// Each runs both passes, a pass marking into its own map.
void SearchAllDoses(CSearch& search, const FindMethod& method, PerPass<MapView> maps);
void SearchFirstDose(CSearch& search, const FindMethod& method, PerPass<MapView> maps);

}  // namespace fpdcalib
