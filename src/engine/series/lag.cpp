// The lag template. It has no series of its own: in the lag sub-mode the gain series collects ten
// frames with different exposure lines, and its generation makes both templates from them.
#include <cmath>

#include "engine/kivo_calibration.h"
#include "platform/file_system.h"

namespace fpdcalib {
namespace {

/// A template measured at a good dose, or with the ideal timing, gives way only to another such.
bool IsBetterThan(const CLagTemplateFile& stored, int32_t lagCount, int32_t referenceLevel) {
  constexpr int32_t kGoodLevel = 8000;
  constexpr int32_t kIdealLagCount = 2;
  return (stored.GetLagParam2() >= kGoodLevel && referenceLevel < kGoodLevel) ||
         (stored.GetLagParam1() == kIdealLagCount && lagCount != kIdealLagCount);
}

}  // namespace

ResultCode CCalibration::PrepareLagTemplate() {
  return Alarm(L"Failed to prepare for generation of lag template...(%d)",
               ResultCode::NotSupported);
}

ResultCode CCalibration::SelectLagFrame() {
  return Alarm(L"Failed to select the last frame for generation of lag template...(%d)",
               ResultCode::NotSupported);
}

ResultCode CCalibration::GenerateLagTemplate() {
  return Alarm(L"Failed to generate lag template...(%d)", ResultCode::NotSupported);
}

void CKivoCalibration::SelectExpLineGainFrame(int32_t index) {
  Require(index >= 0 && index < kLagFrameCount, ResultCode::InvalidArgument);
  const int line = exposure_.line;
  Require(line >= kLagEdgeRows && line <= size_.height - kLagEdgeRows, ResultCode::FrameRejected);

  std::vector<ExpLineGainFrame>& frames = expLineGainFrames_;
  const auto announceCount = [&] {
    const int64_t count = std::ssize(frames);
    SetCount(Attr::GainFramesSelected, count);
    SetCount(Attr::LagPairsSelected, (count + 1) / 2);
    return count;
  };
  // A frame that is refused has displaced its namesake all the same, and the host is told so.
  if (std::erase_if(frames, [&](const ExpLineGainFrame& frame) { return frame.index == index; })) {
    announceCount();
  }
  const auto isTooClose = [&](const ExpLineGainFrame& frame) {
    return std::abs(frame.expLine - line) <= kLagLineSpacing;
  };
  Require(std::ranges::none_of(frames, isTooClose), ResultCode::FrameRejected);

  FilterGainFrame(frames_.work);
  frames.insert(std::ranges::upper_bound(frames, line, {}, &ExpLineGainFrame::expLine),
                {line, index, frames_.work});
  const int64_t count = announceCount();
  SaveGainFrame(FormatWString(L"%02d.raw", index));
  log_.info(L"Selected the lately frame for generation of gain template...(%d->%d)", index, count);
}

void CKivoCalibration::GenerateGainMap(bool singleFrame) {
  if (InExpLineSubMode(ExpLineSubMode::Lag)) {
    const ResultCode result = Attempt([&] { GenerateLagMap(); });
    if (result != ResultCode::Ok) log_.warn(L"Failed to save lag template...(%d)", result);
    singleFrame = true;
  }
  CCalibration::GenerateGainMap(singleFrame);
}

void CKivoCalibration::GenerateLagMap() {
  Require(!expLineGainFrames_.empty(), ResultCode::WrongState);
  Require(expLineGainFrames_.size() == kLagFrameCount, ResultCode::FramesMissing);
  const LagModel model = GetLagModel();
  const LagFrames frames(expLineGainFrames_);
  const std::optional<LagLevels> levels = MeasureLagLevels(frames, config_);
  Require(levels.has_value(), ResultCode::InternalError);

  const double factor = ComputeLagFactor(size_.height, model);
  if (HasDebugBits(DebugWord::Details)) {
    log_.debug(L"* factor=%.6f,delay=%d,integ=%d,threshold=%.3f,offset=%d", factor,
               model.integrationMs, model.lineParam, model.k, model.mode);
  }
  gainGen_->lights.Select(0, 0, ComposeFlatFrame(frames, *levels, model));
  SaveLagTemplate(FitLagTable(frames, *levels, factor), model, levels->reference);
}

void CKivoCalibration::SaveLagTemplate(const Image<double>& table, const LagModel& model,
                                       double reference) const {
  const int32_t lagCount = ComputeLagCount(size_.height, model).value_or(1);
  const auto referenceLevel = SaturateCast<int32_t>(reference);
  CLagTemplateFile stored;
  if (stored.Load(LagTemplatePath()) == ResultCode::Ok && stored.GetSize() == size_ &&
      IsBetterThan(stored, lagCount, referenceLevel)) {
    return;
  }
  Require(std::ranges::all_of(table.Pixels(), [](double value) { return std::isfinite(value); }),
          ResultCode::InternalError);

  CLagTemplateFile file;
  DescribeTemplate(file);
  file.SetProductId(0);  // Lag templates do not name their product.
  file.SetLagMode(static_cast<int>(model.mode));
  file.SetLagParam1(lagCount);
  file.SetLagParam2(referenceLevel);
  Check(file.SetData(size_, {table.Bytes()}));
  SaveTemplate(file, LagTemplatePath());
}

ResultCode CKivoCalibration::LoadLagCoefficients(std::span<double> coefficients,
                                                 uint32_t row) const {
  const std::wstring path = LagTemplatePath();
  if (!PathExists(path)) return ResultCode::TemplateMissing;
  CLagTemplateFile file;
  const std::span<std::byte> bytes = std::as_writable_bytes(coefficients);
  const bool usable = file.LoadPart(path, row * bytes.size(), bytes) == ResultCode::Ok &&
                      file.GetTypeName() == kLagTypeName && file.GetSize() == size_;
  return usable ? ResultCode::Ok : ResultCode::TemplateUnusable;
}

}  // namespace fpdcalib
