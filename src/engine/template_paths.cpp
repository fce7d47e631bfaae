// Where the templates are, for the writers and for the host.
#include <algorithm>
#include <cwchar>

#include "engine/kivo_calibration.h"
#include "platform/file_system.h"

namespace fpdcalib {

std::wstring CCalibration::PreOffsetSavePath(PreOffsetVariant variant) const {
  if (!methods_->IsPrepared()) return {};
  return methods_->RetrievePreOffsetTemplatePath({.noFallback = true}, {.variant = variant});
}

std::wstring CCalibration::GainSavePath() const {
  return methods_->IsPrepared() ? methods_->RetrieveGainTemplatePath({.noFallback = true}) : L"";
}

std::wstring CCalibration::DefectSavePath() const {
  return methods_->IsPrepared() ? methods_->RetrieveDefectTemplatePath({.noFallback = true}) : L"";
}

std::wstring CCalibration::MatrixPath(const wchar_t* stem, const wchar_t* extension) const {
  if (sizelessNames_) return FormatWString(L"%s%s_matrix.%s", folders_.subset, stem, extension);
  return FormatWString(L"%s%s_%dx%d_matrix.%s", folders_.subset, stem, size_.width, size_.height,
                       extension);
}

std::wstring CCalibration::SubsetFolder(const wchar_t* name) const {
  return folders_.subset + name + kSeparator;
}

void CCalibration::HandOutPath(const std::wstring& path, wchar_t* out, size_t maxLength) {
  Require(out != nullptr, ResultCode::InvalidArgument);
  Require(path.size() <= maxLength, ResultCode::InternalError);
  std::wmemcpy(out, path.c_str(), path.size() + 1);
}

std::wstring CCalibration::TakePath(const wchar_t* in) {
  const wchar_t* end = std::find(in, in + kPathCapacity, L'\0');
  Require(end != in + kPathCapacity, ResultCode::InvalidArgument);
  return {in, end};
}

ResultCode CCalibration::RetrievePath(const wchar_t* what, wchar_t* out, size_t maxLength,
                                      const std::function<std::wstring()>& makePath) const {
  const ResultCode result = Attempt([&] {
    RequireInitialised();
    HandOutPath(makePath(), out, maxLength);
  });
  if (result == ResultCode::Ok) {
    log_.info(L"Retrieved the path of %s...%s", what, out);
  } else {
    log_.alarm(L"Failed to retrieve the path of %s...(%d)", what, result);
  }
  return result;
}

void CCalibration::RequireSelection() const {
  Require(methods_->IsPrepared(), ResultCode::TemplatesNotSelected);
}

ResultCode CCalibration::RetrievePreOffsetTemplatePath(wchar_t* out) {
  return RetrievePath(L"pre-offset template", out, kMaxPathLength, [this] {
    RequireSelection();
    return methods_->RetrievePreOffsetTemplatePath(
        {}, {.modeWord = GetAttr(Attr::ModeWord), .modeParameter = GetAttr(Attr::FramePeriod)});
  });
}

ResultCode CCalibration::RetrieveGainTemplatePath(wchar_t* out) {
  return RetrievePath(L"gain template", out, kMaxPathLength, [this] {
    RequireSelection();
    return methods_->RetrieveGainTemplatePath();
  });
}

ResultCode CCalibration::RetrieveDefectTemplatePath(wchar_t* out) {
  return RetrievePath(L"defect template", out, kMaxPathLength, [this] {
    RequireSelection();
    return methods_->RetrieveDefectTemplatePath();
  });
}

ResultCode CCalibration::RetrieveDefectTemporaryFilePath(wchar_t* out) {
  return RetrievePath(L"defect temporary file", out, kPathCapacity - 1,
                      [&] { return SubsetFolder(L"dftframes"); });
}

ResultCode CCalibration::RetrieveLagTemplatePath(wchar_t* /*out*/) {
  return Alarm(L"Failed to retrieve the path of most-gain template...(%d)",
               ResultCode::NotSupported);
}

ResultCode CKivoCalibration::RetrieveLagTemplatePath(wchar_t* out) {
  return RetrievePath(L"lag template", out, kPathCapacity - 1, [&] { return LagTemplatePath(); });
}

ResultCode CCalibration::RetrieveGridTemplatePath(wchar_t* out) {
  return Guarded(L"Failed to retrieve the path of grid template...(%d)", [&] {
    RequireInitialised();
    HandOutPath(GridTemplatePath(), out, kPathCapacity - 1);
  });
}

}  // namespace fpdcalib
