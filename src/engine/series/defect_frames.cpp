// The defect series collects its frames on disk, one file of a light and a dark frame for each.
// Products with paired defect frames push and select the two members of a file one by one.
#include "correction/frame_tools.h"
#include "engine/calibration.h"
#include "platform/file_system.h"

namespace fpdcalib {

// DoAbort comes before the checks, so it has run even if one of them fails. The checks for
// readiness and disk space come before BeginSeries, so a failure there opens no defect series.
ResultCode CCalibration::PrepareDefectTemplate() {
  return GuardedSeriesStep(L"Failed to prepare for generation of defect template...(%d)", [&] {
    DoAbort();
    RequireReady();
    RequireFreeSpace(config_.defectGenConfig.Cfg_GenDefectTmplMinSpaceMB);
    BeginSeries(GenerationKind::Defect);
    SetCount(Attr::DefectFramesSelected, 0);
    // In this offset mode no dark frames are pushed; the stored files carry the template instead.
    if (offsetMode_ == OffsetMode::Template && methods_->HasPreOffsetTemplate()) {
      CopyPixels(methods_->PreOffsetPlane(), frames_.dark.View());
    }
    log_.info(L"Prepared for generation of defect template.");
  });
}

// The meaning of index depends on the product. Unpaired, it numbers files; paired, it numbers
// single members, so index 5 is block 1 of pair 2, which is stored as 3.dff.
ResultCode CCalibration::SelectDefectFrame(int32_t index) {
  constexpr wchar_t kFailed[] =
      L"Failed to select the lately frame for generation of defect template...(%d)";
  return Guarded(kFailed, [&] {
    RequireOpenSeries(GenerationKind::Defect);
    Require(index >= 0 && index < DefectSelectionCount(), ResultCode::InvalidArgument);
    RequireFreeSpace(kDefectWorkingSpaceMB);
    const bool paired = UsesPairedDefectFrames();
    // In a pair only the even member is checked for too many high pixels; the odd one is accepted
    // without it.
    if (!paired || index % 2 == 0) CheckTooHighPixels(frames_.light);

    CCommonTemplateFile file = paired ? CompleteDefectPair(index) : MakeDefectPair();
    CreateDirectoryIfMissing(SubsetFolder(L"dftframes"));
    Check(file.Save(DefectFramesPath(paired ? index / 2 : index), true));
    // The index is recorded only after the file was saved. A failed save therefore never counts
    // towards the progress, and selecting the same index again overwrites the file without
    // counting twice.
    selectedDefectFrames_.insert(index);
    UpdateDefectProgress();
    log_.info(L"Selected the lately frame for generation of defect template.");
  });
}

void CCalibration::CheckTooHighPixels(ConstFrameView image) const {
  const ConstFrameView inner = image.Sub(InnerRect(size_, config_.effectiveMargins));
  // A negative setting is treated as 0, which means that a single pixel above the limit rejects
  // the frame.
  const int allowed = std::max(config_.defectGenConfig.Cfg_MaxCountOfTooHigh, 0);
  Require(std::cmp_less_equal(CountPixelsAbove(inner, defectFind_.hardCutMax[0]), allowed),
          ResultCode::TooManyHighPixels);
}

CCommonTemplateFile CCalibration::MakeDefectPair() {
  if (config_.Cfg_OdmlEnableWhenGenDefect) ApplyOdMlFor(L"defect", {frames_.light, frames_.dark});
  return MakeFramesFile(kDefectFramesTypeName, {frames_.light.Bytes(), frames_.dark.Bytes()});
}

// Puts the latest frame into its half of the pair's file and keeps the other half if the file is
// usable.
CCommonTemplateFile CCalibration::CompleteDefectPair(int32_t index) {
  // Either member has come through the push path as a light frame.
  if (config_.Cfg_OdmlEnableWhenGenDefect) ApplyOdMlFor(L"defect", {frames_.light});
  const std::span<const std::byte> member = frames_.light.Bytes();
  CCommonTemplateFile file;
  if (!LoadDefectPair(index / 2, file) || file.GetEncodedFlag() != FramesEncodedFlag()) {
    // Without a usable file the frame fills both halves, as LoadDefectPair rejects a file with an
    // empty one. If index 4 comes first, it fills both blocks of 3.dff; index 5 then replaces
    // block 1.
    return MakeFramesFile(kDefectFramesTypeName, {member, member});
  }
  Check(file.SetBlock(index % 2, member));
  return file;
}

std::wstring CCalibration::DefectFramesPath(int32_t pair) const {
  // File names count from 1, pairs from 0: pair 0 is 1.dff.
  return FormatWString(L"%s%I64d.dff", SubsetFolder(L"dftframes"), int64_t{pair} + 1);
}

bool CCalibration::LoadDefectPair(int32_t pair, CCommonTemplateFile& file) const {
  return file.Load(DefectFramesPath(pair)) == ResultCode::Ok &&
         file.Holds(kDefectFramesTypeName, size_, 2) && !file.GetFrame(0).Empty() &&
         !file.GetFrame(1).Empty();
}

// Here index numbers files for all products. Loading also selects: the stored frames count towards
// the progress again, so a series can take up frames that are already on disk.
ResultCode CCalibration::LoadTemporaryDefectData(int32_t index, uint16_t* outImage,
                                                 int32_t outBytes, ImageInfo* outInfo) {
  return Guarded(L"Failed to load temporary defect data...(%d)", [&] {
    RequireOpenSeries(GenerationKind::Defect);
    // A null image is accepted, and outBytes is then ignored. Otherwise the size must match a full
    // frame exactly.
    const bool imageFits =
        outImage == nullptr || std::cmp_equal(outBytes, frames_.work.Bytes().size());
    Require(imageFits && outInfo != nullptr && index >= 0 && index < DefectFrameCount(),
            ResultCode::InvalidArgument);
    CCommonTemplateFile file;
    Require(LoadDefectPair(index, file), ResultCode::InternalError);

    if (UsesPairedDefectFrames()) {
      // A file stands for two selections in paired mode: file 3 selects members 6 and 7.
      selectedDefectFrames_.insert({int64_t{2} * index, int64_t{2} * index + 1});
    } else {
      selectedDefectFrames_.insert(index);
    }
    UpdateDefectProgress();

    const FrameView image = outImage != nullptr ? FrameView(outImage, size_) : FrameView();
    // The result is frame 0 less frame 1, the second being the dark frame, or the second member in
    // paired mode.
    SubtractOffsetU16(image.Pixels(), file.GetFrame(0).Pixels(), file.GetFrame(1).Pixels(), {},
                      CurrentLevels());
    outInfo->correctionFlags = 0;
    FillMeans(image, *outInfo);
    log_.info(L"Loaded temporary defect data.");
  });
}

// Drops the selections of one dose point so that it can be taken again; the files on disk are not
// touched.
void CCalibration::ClearDefectDosePoint(int32_t dosePoint) {
  Require(UsesPairedDefectFrames(), ResultCode::WrongState);
  const int doseCount = config_.defectGenConfig.Cfg_DoseCount;
  Require(dosePoint >= 0 && dosePoint < doseCount, ResultCode::InvalidArgument);
  // Every dose has one pair, but the highest has all the rest.
  const int64_t first = int64_t{2} * dosePoint;
  // With 5 doses, point 1 covers the indices 2 and 3, while point 4 covers 8 and everything above.
  // The 64-bit bounds leave room for the open end.
  const int64_t end = dosePoint == doseCount - 1 ? INT64_MAX : first + 2;
  std::erase_if(selectedDefectFrames_, [&](int64_t i) { return i >= first && i < end; });
  UpdateDefectProgress();
}

ResultCode CCalibration::CheckTwoPointers(const void* a, const void* b) {
  return a != nullptr && b != nullptr ? ResultCode::Ok : ResultCode::InvalidArgument;
}

}  // namespace fpdcalib
