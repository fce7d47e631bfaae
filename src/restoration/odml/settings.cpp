/*
 * Turns the parameter block into settings for each operation and checks that they fit the frame.
 * Defaults are filled in first, then the stages that are switched on are built, with the lattice
 * step taken from the mirror so that they agree on it. CChecker walks the result and reports the
 * first objection, so the order of its checks decides which error a caller sees.
 */
#include "restoration/odml/settings.h"

#include <algorithm>

#include "restoration/odml/line_repair.h"

namespace fpdcalib::odml {
namespace {

// A 0 means "not set", so a caller cannot ask for 0 in a field that is passed through here.
template <class T>
void Default(T& field, int value) {
  if (field == 0) field = static_cast<T>(value);
}

SaturationSearch MakeSaturationSearch(const OdMlParams& p) {
  Size block{std::max<int>(p.ProX, 1), std::max<int>(p.ProY, 1)};
  // Every pixel would fill a block of 1 x 1, so the first candidate value met would win; a run of
  // 4 is required instead.
  if (block == Size{1, 1}) block.width = 4;
  // The list ends at its first 0: from 4000, 0, 3000 only 4000 is used.
  return {{p.Pro.begin(), std::ranges::find(p.Pro, 0)}, block};
}

LineStage MakeLineStage(const OdMlParams& p, int latticeStep) {
  const auto filter = [&](int i) {
    return FilterPass::OfRadii(p.PA[i], p.PB[i], static_cast<int32_t>(p.PK[i]));
  };
  const auto search = [&](int i) {
    // A dual run is rounded down to an even length, 129 to 128. A length of 1 becomes an empty
    // run, which finds nothing.
    const int length = p.IsDual ? p.PF[i] / 2 * 2 : p.PF[i];
    return SegmentSearch{p.PT[i], {length, latticeStep}, p.PG[i]};
  };
  LineStage stage{{filter(0), search(0)}, {filter(1), search(1)}, {}, {p.PS, latticeStep}};
  // The switch is inverted: 0 turns the point detection on.
  if (p.PP == 0) stage.points = {filter(2), filter(3), search(2), {{p.PPA}, {p.PPB}}};
  return stage;
}

NoiseStage MakeNoiseStage(const OdMlParams& p, int latticeStep) {
  // Values above 2 act as ZeroMarked.
  const auto mode = p.WP <= 2 ? static_cast<CorrectionMode>(p.WP) : CorrectionMode::ZeroMarked;
  NoiseStage stage{
      {}, FilterPass::OfRadii(p.WA, p.WB, p.WK), {Taps::OfRadius(p.WC, latticeStep), p.WL, mode}};
  if (mode != CorrectionMode::IgnoreMask) {
    const MaskFilter shapes{{{p.WPD}, {p.WPC, latticeStep}}, p.WPG != 0, p.WPF != 0};
    stage.masking = {FilterPass::OfRadii(p.WPA, p.WPB, p.WPK), p.WPT, shapes};
  }
  return stage;
}

/// Visits the settings of every operation and keeps the first objection.
class CChecker {
 public:
  explicit CChecker(const CMirror& mirror) : mirror_(mirror) {}

  OdMlSetUpResult Result() const { return result_; }

  template <class T>
  void Check(const std::optional<T>& settings) {
    // A stage that is absent raises no objection.
    if (settings) Check(*settings);
  }

 private:
  void Check(const LineStage& stage) {
    for (const LineDetection& detection : {stage.first, stage.second}) {
      Check(detection.filter);
      Check(detection.search);
    }
    Check(stage.points);
  }

  void Check(const PointDetection& points) {
    Check(points.filter);
    Check(points.residualFilter);
    Check(points.search);
    Check(points.window);
  }

  void Check(const NoiseStage& stage) {
    Check(stage.masking);
    Check(stage.filter);
    // Treats the correction as a filter pass along the row, so that the same limits on reach, size
    // and eps apply.
    Check(FilterPass{{{}, stage.correction.taps}, stage.correction.eps});
  }

  void Check(const Masking& masking) {
    Check(masking.filter);
    const Window& window = masking.shapes.window;
    Check(window);
    // On one lattice, the closing is defined with windows centred on mirror images as well.
    if (masking.shapes.closing && mirror_.LatticeStep() == 1) {
      // For 10 columns this requires a margin of 9, where the check above requires only 5.
      CheckReach(window.columns.count - 1, window.rows.count - 1);
    }
  }

  void Check(const FilterPass& pass) {
    Check(pass.window);
    Require(pass.window.PixelCount() <= kMaxFilterPixels, OdMlSetUpResult::WindowTooLarge);
    Require(pass.eps >= 0, OdMlSetUpResult::NegativeEps);
  }

  // The one row is for the neighbours above and below that each pixel is compared with.
  void Check(const SegmentSearch& search) { CheckReach(search.run.Last(), 1); }

  // Last() is enough, because an even window is longer on that side and an odd one is symmetric.
  void Check(const Window& window) { CheckReach(window.columns.Last(), window.rows.Last()); }

  void CheckReach(int columns, int rows) {
    Require(columns <= mirror_.MarginX() && rows <= mirror_.MarginY(),
            OdMlSetUpResult::FrameTooSmall);
  }

  void Require(bool holds, OdMlSetUpResult objection) {
    if (!holds && result_ == OdMlSetUpResult::Ready) result_ = objection;
  }

  CMirror mirror_;
  OdMlSetUpResult result_ = OdMlSetUpResult::Ready;
};

}  // namespace

// Applying this twice gives the same result as once, so MakeSettings accepts parameters with or
// without their defaults. Fields that are not listed, such as WA and PT, keep their 0.
OdMlParams SetOdMlParameters(OdMlParams params) {
  for (size_t i = 0; i < params.PA.size(); ++i) {
    // The third pass runs along the rows, the others down the columns.
    if (params.PA[i] == 0 && params.PB[i] == 0) (i == 2 ? params.PA : params.PB)[i] = 1;
    Default(params.PK[i], 65535);
    Default(params.PF[i], 128);
    Default(params.PG[i], 98);
  }
  Default(params.PPA, 1);
  Default(params.PPB, 2);
  Default(params.PS, 7);
  // The default must come first, or a 0 would become 3 and not 7. The range is the one that
  // RemoveOdMlLineOffsets asserts and that its fixed arrays can hold.
  params.PS = std::clamp<uint8_t>(params.PS, kMinOffsetWindow, kMaxOffsetWindow);

  params.WD = 0;
  Default(params.WB, 16);
  Default(params.WC, 64);
  Default(params.WK, 4000);
  Default(params.WL, 65535);
  Default(params.WPA, 1);
  Default(params.WPB, 16);
  Default(params.WPK, 65535);
  // The copies come before the defaults, so that a 0 in WPC2 or WPD2 is replaced as well.
  if (params.EnableControlTrailing) {
    params.WPC = params.WPC2;
    params.WPD = params.WPD2;
  }
  const int maskSide = params.EnableControlTrailing ? 5 : 10;
  Default(params.WPC, maskSide);
  Default(params.WPD, maskSide);
  return params;
}

Settings MakeSettings(Size size, const OdMlParams& params) {
  const OdMlParams p = SetOdMlParameters(params);
  Settings settings{{size, p.IsDual}, MakeSaturationSearch(p), {}, {}, p.IsFirstP};
  if (p.EnableP) settings.lines = MakeLineStage(p, settings.mirror.LatticeStep());
  if (p.EnableW) settings.noise = MakeNoiseStage(p, settings.mirror.LatticeStep());
  return settings;
}

OdMlSetUpResult CheckSettings(const Settings& settings) {
  // Refuses an empty frame even when both stages are off and the checker has nothing to visit.
  if (settings.mirror.GetSize().Empty()) return OdMlSetUpResult::FrameTooSmall;
  CChecker checker(settings.mirror);
  checker.Check(settings.lines);
  checker.Check(settings.noise);
  return checker.Result();
}

}  // namespace fpdcalib::odml
