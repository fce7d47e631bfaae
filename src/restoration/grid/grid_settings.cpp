/*
 * Turns a parameter block and a frame size into the settings that the detector and the filters
 * work from. Branch picks a row of kModes, the row supplies defaults for the negative parameters,
 * and the transform lengths and rectangles follow from the completed values. The defaults have to
 * come before the lengths, which use LineRange and BufferSize. Nothing is kept between calls.
 */
#include "restoration/grid/grid_settings.h"

#include <algorithm>
#include <iterator>

namespace fpdcalib::grid {
namespace {

// The detector keeps detectLength / 2 bins, so this leaves it two.
constexpr int kShortestDetectLength = 4;

enum class Area {
  Region,        ///< All of it, with transforms as long as the filter's.
  RegionCentre,  ///< At most the central square of side LineRange.
  FrameCentre,   ///< The same, regardless of the margins.
};

// Defaults that depend on the row. Where coversBlankUnits is false, the parameters from
// DeputyPeaks to RightSlope keep the values they came with, negative ones included.
struct SearchDefaults {
  int scratchLine;
  int marginZone;
  bool coversBlankUnits;
};
constexpr SearchDefaults kBlankUnitSearch{410, 131, true};
constexpr SearchDefaults kPeakSearch{220, 143, false};
constexpr SearchDefaults kWaveletSearch{51, 36, false};

// A row's position in kModes is its Branch number, so inserting one renumbers those after it.
// WithDefaults also relies on the positions: the rows before 4 are the ones that use Area::Region.
struct Mode {
  Detector detector;
  Area area;
  SearchDefaults defaults;
  Filter filter;
};

// clang-format off
constexpr Mode kModes[] = {
    /*  0 */ {Detector::BlankUnits, Area::Region,       kBlankUnitSearch, Filter::Bordered},
    /*  1 */ {Detector::Peaks,      Area::Region,       kPeakSearch,      Filter::Bordered},
    /*  2 */ {Detector::Peaks,      Area::Region,       kPeakSearch,      Filter::Plain},
    /*  3 */ {Detector::BlankUnits, Area::Region,       kBlankUnitSearch, Filter::Plain},
    /*  4 */ {Detector::BlankUnits, Area::RegionCentre, kBlankUnitSearch, Filter::Bordered},
    /*  5 */ {Detector::Peaks,      Area::RegionCentre, kPeakSearch,      Filter::Bordered},
    /*  6 */ {Detector::Peaks,      Area::RegionCentre, kPeakSearch,      Filter::Plain},
    /*  7 */ {Detector::BlankUnits, Area::RegionCentre, kBlankUnitSearch, Filter::Plain},
    /*  8 */ {Detector::Fixed,      Area::RegionCentre, {},               Filter::Padded},
    /*  9 */ {Detector::BlankUnits, Area::RegionCentre, kBlankUnitSearch, Filter::Padded},
    /* 10 */ {Detector::BlankUnits, Area::FrameCentre,  kWaveletSearch,   Filter::Padded},
    /* 11 */ {Detector::Peaks,      Area::FrameCentre,  kWaveletSearch,   Filter::Padded},
    /* 12 */ {Detector::Peaks,      Area::FrameCentre,  kWaveletSearch,   Filter::RationalWavelet},
    /* 13 */ {Detector::Peaks,      Area::FrameCentre,  kWaveletSearch,   Filter::GaussianWavelet},
    /* 14 */ {Detector::Peaks,      Area::RegionCentre, kWaveletSearch,   Filter::RationalWavelet},
    /* 15 */ {Detector::Peaks,      Area::RegionCentre, kWaveletSearch,   Filter::GaussianWavelet},
    /* 16 */ {Detector::BlankUnits, Area::RegionCentre, kWaveletSearch,   Filter::RationalWavelet},
    /* 17 */ {Detector::BlankUnits, Area::RegionCentre, kWaveletSearch,   Filter::GaussianWavelet},
    /* 18 */ {Detector::BlankUnits, Area::RegionCentre, kBlankUnitSearch, Filter::RationalWavelet},
    /* 19 */ {Detector::BlankUnits, Area::RegionCentre, kBlankUnitSearch, Filter::GaussianWavelet},
};
// clang-format on
constexpr Mode kUnlistedMode = kModes[4];

/// NaN selects the default as a negative value does.
template <class T>
void Default(T& field, std::type_identity_t<T> value) {
  // Written as a negation because every comparison with NaN is false: -1 and NaN are replaced,
  // while 0 stays as a real setting. The second parameter takes no part in deduction, so an int
  // literal can fill a floating-point field.
  if (!(field >= 0)) field = value;
}

GridModuleParams WithDefaults(GridModuleParams params, const Mode& mode) {
  // Tests the number as given, not the row chosen for it: Branch -1 gets 4096 and Branch 20 gets
  // 1024, though both run with row 4.
  Default(params.LineRange, params.Branch >= 4 ? 1024 : 4096);
  Default(params.MaxPeaks, 1);
  Default(params.ScratchLine, mode.defaults.scratchLine);
  Default(params.MarginZone, mode.defaults.marginZone);
  if (mode.defaults.coversBlankUnits) {
    Default(params.DeputyPeaks, 8);
    Default(params.MinRatio, 2.0);
    Default(params.BlankUnitSize, 64);
    Default(params.BlankUnitCnt, 20);
    Default(params.LeftSlope, 100);
    Default(params.RightSlope, 100);
  }
  Default(params.BufferSize, 32);
  Default(params.DropRange, 0.00125);
  Default(params.MagicNum, mode.filter == Filter::Bordered ? 13 : 60);
  Default(params.SlopeRatio, 1.3F);
  Default(params.SlopeLow, 0.82F);
  Default(params.SlopeHigh, 1.18F);
  return params;
}

/// The central square of `area` if the area exceeds `side` both ways, else all of it.
Rect CentralSquare(const Rect& area, int side) {
  // One short dimension is enough to keep the whole area: 3000 by 800 with side 1024 comes back
  // uncut.
  if (side >= area.Width() || side >= area.Height()) return area;
  const int half = side / 2;
  const int x = area.left + area.Width() / 2;
  const int y = area.top + area.Height() / 2;
  // Rect includes its right and bottom edges, hence the - 1. For an area 3072 wide from 0 and side
  // 1024, half is 512 and x is 1536, which gives 1024 to 2047. An odd side loses a pixel: 1023
  // gives a width of 1022.
  return {x - half, y - half, x + half - 1, y + half - 1};
}

}  // namespace

std::optional<GridSettings> ResolveGridSettings(Size frameSize, const GridModuleParams& params) {
  if (frameSize.Empty()) return std::nullopt;
  const Rect region = InnerRect(
      frameSize, {params.leftMargin, params.topMargin, params.rightMargin, params.bottomMargin});
  if (region.Empty()) return std::nullopt;

  // std::ssize is signed, so a negative Branch is not turned into a huge unsigned number in the
  // comparison.
  const bool listed = params.Branch >= 0 && params.Branch < std::ssize(kModes);
  const Mode& mode = listed ? kModes[params.Branch] : kUnlistedMode;
  const GridModuleParams complete = WithDefaults(params, mode);

  // Any nonzero BorderMethod counts as on, a negative one too, since it gets no default.
  const int border = complete.BorderMethod != 0 ? complete.BufferSize : 0;
  // Long enough for the longer side of the region with a border at both ends, and never below
  // LineRange. A region of 3000 by 2500 with border 32 needs 3064; LineRange 4096 raises that to
  // 4096.
  const int filterLength =
      std::max(std::max(region.Width(), region.Height()) + 2 * border, complete.LineRange);
  // With Area::Region this is at least as long as both sides of the region, so CentralSquare below
  // returns the region whole.
  const int detectLength = mode.area == Area::Region ? filterLength : complete.LineRange;
  if (detectLength < kShortestDetectLength) return std::nullopt;

  // FrameCentre only moves the analysis; the filter still works on `region`, inside the margins.
  const Rect area = mode.area == Area::FrameCentre ? Rect::Of(frameSize) : region;
  return GridSettings{.params = complete,
                      .detector = mode.detector,
                      .filter = mode.filter,
                      .frameSize = frameSize,
                      .region = region,
                      .detectionArea = CentralSquare(area, detectLength),
                      .border = border,
                      .filterLength = filterLength,
                      .detectLength = detectLength};
}

}  // namespace fpdcalib::grid
