// Bringing an object into service, ending series, and releasing what it holds.
#include <boost/lexical_cast/try_lexical_convert.hpp>

#include "config/paths.h"
#include "engine/kivo_calibration.h"
#include "platform/file_system.h"
#include "restoration/grid/grid_module.h"
#include "restoration/odml/odml_module.h"

namespace fpdcalib {
namespace {

// Levels are checked against this before they are cast to CLog::Level.
constexpr uint32_t kMaxLogLevel = static_cast<uint32_t>(CLog::Level::Nothing);

bool IsFrameSize(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

}  // namespace

CCalibration::CCalibration() {
  // No host is attached yet, so the defaults cannot come from attributes.
  SetConfigDefaults(kUnknownDetector);
  defectFind_.SetDefaults();
}

CCalibration::~CCalibration() {
  log_.info(L"Quit calibration.");
  // EndGeneration closes a finished series, and DoAbort one that is still running.
  CCalibration::EndGeneration();
  DoAbort();
  RecordLastImageTime();
  FreeOdMlModule();
  FreeGridModule();
}

CKivoCalibration::~CKivoCalibration() {
  // This cannot be left to the base destructor: by then virtual calls no longer reach this class,
  // and its overrides for releasing data and resetting progress would be skipped.
  CKivoCalibration::EndGeneration();
  DoAbort();
}

ResultCode CCalibration::Alarm(std::wstring_view failureText, ResultCode result) const {
  log_.alarm(failureText, result);
  return result;
}

ResultCode CCalibration::Initialize(ICalibrationHost* host, int32_t width, int32_t height,
                                    int32_t fullWidth, int32_t fullHeight, const wchar_t* workDir,
                                    const wchar_t* subset, uint32_t logLevel) {
  ResultCode result = Guarded(L"Failed to initialize...(%d)", [&] {
    Require(!SeriesRuns(), ResultCode::WrongState);
    Require(host != nullptr && IsFrameSize(width, height) && fullWidth >= width &&
                fullHeight >= height && workDir != nullptr && IsDirectory(workDir) &&
                logLevel <= kMaxLogLevel,
            ResultCode::InvalidArgument);
    // The object stays out of service until SetSize succeeds, so a failure on the way cannot leave
    // it usable with half of the new settings.
    state_ = CalibrationState::NotInitialised;
    // The attribute reads below need the host, and would give 0 without it.
    host_.Attach(host);
    OpenWorkFolder(workDir, logLevel);
    sizelessNames_ = UseSizelessTemplateNames();
    // Any value other than 16, including the 0 of an unset attribute, counts as 14 bits.
    bitDepth_ = GetAttr(Attr::BitDepth) == 16 ? 16 : 14;
    SetConfigDefaults(kUnknownDetector);
    config_.Reset();
    // Forgetting the earlier load makes a work folder without calib.ini start from defaults, not
    // from the configuration of the previous folder.
    configLoaded_ = false;
  });
  if (result != ResultCode::Ok) return result;

  // SetSize has to precede SwitchSubset, because it creates methods_, which then receives the
  // template folder. Both stay outside the guard above and get alarms of their own.
  result = SetSize(width, height, 0, 0, width, height);
  if (result != ResultCode::Ok) {
    return Alarm(L"Failed to initialize while setting size...(%d)", result);
  }
  result = SwitchSubset(subset);
  if (result != ResultCode::Ok) {
    return Alarm(L"Failed to initialize while switching subset...(%d)", result);
  }
  log_.info(L"Initialized...");
  return ResultCode::Ok;
}

ResultCode CKivoCalibration::Initialize(ICalibrationHost* host, int32_t width, int32_t height,
                                        int32_t fullWidth, int32_t fullHeight,
                                        const wchar_t* workDir, const wchar_t* subset,
                                        uint32_t logLevel) {
  // The base class refuses a full size below the frame size, so together the two checks accept
  // only equal sizes. A width of 2000 with a full width of 2001 fails here, and one with 1999
  // would fail there.
  if (fullWidth > width || fullHeight > height) return ResultCode::InvalidArgument;
  return CCalibration::Initialize(host, width, height, fullWidth, fullHeight, workDir, subset,
                                  logLevel);
}

void CCalibration::OpenWorkFolder(const std::wstring& workDir, uint32_t logLevel) {
  // Folder paths are kept with a trailing separator, so file names are simply appended to them
  // elsewhere.
  const std::wstring work = AddTrailingBackslash(NormalizeSeparators(workDir));
  const std::wstring correct = work + L"Correct" + kSeparator;
  folders_ = {work, L"", correct + L"Default" + kSeparator, correct + L"rec.ini"};
  log_ = CLog(work + L"calibration.log");
  log_.SetPriority(static_cast<CLog::Level>(logLevel));
  log_.info(L"######################################################");
  ReadLastImageTime();
}

void CCalibration::ReadLastImageTime() {
  lastImageTick_ = 0;
  const ResultCode result = Attempt([&] {
    const std::wstring text = ReadLastImgTimeTick(folders_.recIni);
    uint32_t tick = 0;
    // Empty text means that no time was recorded, which is no error. Text that is not a number,
    // such as "12x", leaves the tick at 0 and costs a warning, but initialization goes on.
    Require(text.empty() || boost::conversion::try_lexical_convert(text, tick),
            ResultCode::FileDamaged);
    lastImageTick_ = tick;
  });
  if (result != ResultCode::Ok) log_.warn(L"Fail to read rec.ini");
}

ResultCode CCalibration::SetLogLevel(uint32_t level) {
  return Guarded(L"Failed to set log level...(%d)", [&] {
    RequireInitialised();
    Require(level <= kMaxLogLevel, ResultCode::InvalidArgument);
    Require(log_.IsOpen(), ResultCode::InternalError);
    log_.SetPriority(static_cast<CLog::Level>(level));
    log_.info(L"Set log level...%d.", level);
  });
}

ResultCode CCalibration::SetSize(int32_t fullWidth, int32_t fullHeight, int32_t x, int32_t y,
                                 int32_t width, int32_t height) {
  constexpr wchar_t kFailed[] = L"Failed to set size...(%d)";
  log_.info(L"To set size (%d,%d)%dX%d of %dX%d.", x, y, width, height, fullWidth, fullHeight);
  // Refused before anything is released, so a running series keeps its buffers.
  if (SeriesRuns()) return Alarm(kFailed, ResultCode::WrongState);

  state_ = CalibrationState::NotInitialised;
  // The old data goes before the new buffers are allocated, so both need not fit in memory
  // together. The price is that a failed call cannot return to the old size.
  ReleaseGenerationData();
  ReleaseTemplates();
  FreeFrameBuffers();
  ghost_ = {};
  lightWaiting_ = false;  // Its frame is gone.

  const auto resize = [&] {
    Require(host_.IsAttached() && IsFrameSize(width, height), ResultCode::InvalidArgument);
    if (!methods_) methods_ = std::make_unique<CCalibrationMethods>(sizelessNames_, config_);
    const FrameGeometry geometry{x, y, {width, height}, {fullWidth, fullHeight}};
    Require(methods_->SetSize(geometry, ProductId(), GetAttr(Attr::Binning)) == ResultCode::Ok,
            ResultCode::InvalidArgument);
    size_ = geometry.size;
    // The result is ignored on purpose of flow: a missing file leaves usable defaults, while an
    // exception still fails the call. It follows methods_->SetSize because the mapping of the
    // margins depends on the new geometry.
    LoadConfigFiles();
    ResetGenerationProgress();
    AllocFrameBuffers();
  };
  const ResultCode result = Attempt(resize, ResultCode::OutOfResources);
  // A refused size is answered without an alarm, yet the object is out of service by now and its
  // former buffers are gone.
  if (result == ResultCode::InvalidArgument) return result;
  if (result != ResultCode::Ok) return Alarm(kFailed, result);

  state_ = CalibrationState::Ready;
  log_.info(L"Set size.");
  return ResultCode::Ok;
}

ResultCode CKivoCalibration::SetSize(int32_t fullWidth, int32_t fullHeight, int32_t x, int32_t y,
                                     int32_t width, int32_t height) {
  if (width != fullWidth || height != fullHeight) return ResultCode::InvalidArgument;
  return CCalibration::SetSize(fullWidth, fullHeight, x, y, width, height);
}

void CCalibration::AllocFrameBuffers() {
  // The new set is completed before it replaces the old one, so a failed allocation leaves frames_
  // as it was. The last frame stays empty unless raw saturation is clipped.
  Frames frames{Frame(size_), Frame(size_), Frame(size_), Frame(size_), Frame()};
  if (ClipsRawSaturation()) frames.clipCopy = Frame(size_);
  frames_ = std::move(frames);
}

ResultCode CCalibration::SwitchSubset(const wchar_t* subset) {
  if (SeriesRuns()) return Alarm(L"Failed to switch subset...(%d)", ResultCode::WrongState);
  // Null and an empty name both select the default subset. Its folder is named Default, but
  // folders_.subsetName stays empty.
  const std::wstring_view name = subset != nullptr ? subset : L"";
  const ResultCode result = AttemptOrInternalError([&] {
    // Without a work folder the subset would end up in the host's working directory.
    Require(!folders_.work.empty(), ResultCode::InternalError);
    ReleaseTemplates();
    ReleaseGenerationData();
    LoadConfigFiles();
    ResetGenerationProgress();

    std::wstring subsetName = NormalizeSeparators(std::wstring(name));
    std::wstring folder = AddTrailingBackslash(folders_.work + L"Correct" + kSeparator +
                                               (name.empty() ? L"Default" : subsetName));
    Require(CreateDirectoryIfMissing(folder), ResultCode::InternalError);
    // This must precede the move below, which empties `folder`. The members change last, so a
    // failure keeps the old names, although the templates are already released.
    if (methods_) methods_->SetTemplateFolder(folder);
    folders_.subset = std::move(folder);
    folders_.subsetName = std::move(subsetName);
  });
  if (result == ResultCode::Ok) {
    log_.info(L"Switch subset...%s", folders_.subset);
  } else {
    // The templates are gone and the folder is uncertain, so the object must not go on as Ready; a
    // successful SetSize makes it so again.
    state_ = CalibrationState::NotInitialised;
    log_.alarm(L"Failed to switch subset...%s", name);
  }
  return result;
}

void CCalibration::RequireInitialised() const { Require(IsInitialised(), ResultCode::WrongState); }

void CCalibration::RequireReady() const {
  Require(state_ == CalibrationState::Ready, ResultCode::WrongState);
}

void CCalibration::RequireSeries(GenerationKind kind) const {
  // Tests the kind alone, whereas RequireOpenSeries also demands that the series is still
  // generating.
  Require(generationKind_ == kind, ResultCode::WrongState);
}

void CCalibration::RequireOpenSeries(GenerationKind kind) const {
  Require(state_ == CalibrationState::Generating && generationKind_ == kind,
          ResultCode::WrongState);
}

void CCalibration::RequireFreeSpace(int32_t megabytes) const {
  // Free space that cannot be determined counts as 0. With 1000 required, 999 fails and 1000
  // passes.
  Require(int64_t{GetFreeDiskSpaceMB(folders_.subset).value_or(0)} >= megabytes,
          ResultCode::WriteFailed);
}

void CCalibration::BeginSeries(GenerationKind kind) {
  state_ = CalibrationState::Generating;
  generationKind_ = kind;
}

void CCalibration::EndGeneration() {
  // A series still in the Generating state is left alone; ending that takes DoAbort.
  if (state_ == CalibrationState::Generated) ReturnToReady();
}

void CCalibration::DoAbort() noexcept {
  // In the Ready state this still runs in full, which drops leftovers such as a light frame
  // waiting for its partner.
  if (!IsInitialised()) return;
  ReturnToReady();
  log_.info(L"Abort.");
}

void CCalibration::ReturnToReady() noexcept {
  // This runs outside the Attempt in a noexcept method, so an exception from one of the release
  // overrides would terminate the process.
  ReleaseGenerationData();
  // The series ends even when the host cannot be told.
  Attempt([&] { ResetGenerationProgress(); });
  state_ = CalibrationState::Ready;
  generationKind_ = GenerationKind::None;
  lightWaiting_ = false;
}

void CCalibration::ReleaseGenerationData() {
  ReleasePreOffsetData();
  DestoryGenGainData();
  ReleaseDefectGenData();
}

void CKivoCalibration::ReleasePreOffsetData() {
  CCalibration::ReleasePreOffsetData();
  acqState_ = AcqState::Idle;
  darkSums_.reset();
  threePlanes_.reset();
}

void CCalibration::DestoryGenGainData() {
  if (gainGen_) log_.debug(L"DestoryGenGainData...");
  gainGen_.reset();
}

void CKivoCalibration::DestoryGenGainData() {
  CCalibration::DestoryGenGainData();
  expLineGainFrames_.clear();
}

void CCalibration::ReleaseTemplates() {
  // methods_ is null until the first SetSize, which releases templates before creating it; hence
  // the tests in the three methods below.
  ReleaseOffsetTemplate();
  ReleaseGainTemplate();
  ReleaseDefectTemplate();
}

void CCalibration::ReleaseOffsetTemplate() {
  if (methods_) methods_->ReleasePreOffsetTemplate();
}

void CCalibration::ReleaseGainTemplate() {
  if (methods_) methods_->ReleaseGainData();
}

void CCalibration::ReleaseDefectTemplate() {
  if (methods_) methods_->ReleaseDefectData();
}

void CCalibration::ReleaseGridModule() {
  // The flag falls first, so it does not claim a module that is being freed.
  gridModuleReady_ = false;
  FreeGridModule();
}

}  // namespace fpdcalib
