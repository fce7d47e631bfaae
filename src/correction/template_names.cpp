// A template is called <stem>[_L<x>T<y>]_<width>x<height><ending>, or with sizeless names just
// <stem><ending>. Readers and writers both get their names from here.
#include "config/paths.h"
#include "correction/calibration_methods.h"
#include "platform/file_system.h"
#include "platform/format.h"

namespace fpdcalib {
namespace {

// Stands for the whole ending, so the size goes in front of it: offset_1024x1024_2000.off, or
// offset_2000.off with sizeless names.
constexpr wchar_t kDark2000Ending[] = L"_2000.off";

const wchar_t* DefectEnding(bool sizelessNames) { return sizelessNames ? L".fct" : L".dft"; }

std::wstring SizeText(Size size) { return FormatWString(L"_%dx%d", size.width, size.height); }

}  // namespace

CCalibrationMethods::PreOffsetKind CCalibrationMethods::SelectPreOffsetKind() const {
  const bool conditionalC = IsInGroup(productId_, ProductGroup::ConditionalC);
  // Comes before the test for ExpLine, so a continuous mode of ConditionalC stays Plain in either
  // case.
  if (conditionalC && acquisition_.IsContinuous()) return PreOffsetKind::Plain;
  if (acquisition_.IsExpLineMode()) return PreOffsetKind::ExpLine;
  if (IsInGroup(productId_, ProductGroup::A)) return PreOffsetKind::PerMode;
  // Here a ConditionalC product is known not to be continuous and counts as group C. Products of
  // group A have already left with PerMode.
  const bool groupC = conditionalC || IsInGroup(productId_, ProductGroup::C);
  const bool paired =
      DetermineOffsetType(productId_, acquisition_, true) == OffsetType::PreOffsetSeries;
  return groupC && !paired ? PreOffsetKind::FactorMatrix : PreOffsetKind::Plain;
}

// Joins directory and stem without a separator, so the directory must end with one. A region of
// 512 x 256 at (100, 200) in a full frame of 1024 x 1024 looks for gain_L100T200_512x256.gn and
// falls back to gain_1024x1024.gn, from which the loading code cuts the region.
std::wstring CCalibrationMethods::TemplatePath(const TemplatePathOptions& options,
                                               const std::wstring& stem, const std::wstring& ending,
                                               bool perRoi) const {
  const std::wstring start = (options.dir.empty() ? templateDir_ : options.dir) + stem;
  if (sizelessNames_) return start + ending;
  if (perRoi && geometry_.IsRoi()) {
    std::wstring path = start + FormatWString(L"_L%dT%d", geometry_.x, geometry_.y) +
                        SizeText(geometry_.size) + ending;
    // With `noFallback` the name of the region is returned even if no such file exists, as a
    // writer needs it.
    if (options.noFallback || PathExists(path)) return path;
  }
  // Returned without a look at the disk; the loading methods check that it exists.
  return start + SizeText(geometry_.fullSize) + ending;
}

std::wstring CCalibrationMethods::RetrievePreOffsetTemplatePath(
    const TemplatePathOptions& options, const PreOffsetNameOptions& name) const {
  using Variant = PreOffsetNameOptions::Variant;
  if (name.variant == Variant::Dark2000) return TemplatePath(options, L"offset", kDark2000Ending);

  // The Plain variant overrides the selected kind.
  const PreOffsetKind kind = name.variant == Variant::Plain ? PreOffsetKind::Plain : preOffsetKind_;
  if (kind == PreOffsetKind::ExpLine || kind == PreOffsetKind::FactorMatrix) {
    const wchar_t* ending = kind == PreOffsetKind::ExpLine ? L"_freesync.off" : L"_matrix.kp";
    return TemplatePath(options, L"offset", ending, /*perRoi=*/false);
  }
  // Sizeless names have no room for the mode, so there PerMode shares offset.off with Plain.
  // Otherwise mode word 3 and parameter 2 give offset_1024x1024_3_2.off.
  if (kind == PreOffsetKind::PerMode && !sizelessNames_) {
    return TemplatePath(options, L"offset",
                        FormatWString(L"_%d_%d.off", name.modeWord.value_or(acquisition_.modeWord),
                                      name.modeParameter.value_or(acquisition_.modeParameter)));
  }
  return TemplatePath(options, L"offset", L".off");
}

std::wstring CCalibrationMethods::PreOffsetCompanionPath() const {
  // An empty path tells LoadPreOffsetTemplate that no second file is needed.
  if (preOffsetKind_ != PreOffsetKind::FactorMatrix) return {};
  return TemplatePath({}, L"offset", kDark2000Ending, /*perRoi=*/false);
}

std::wstring CCalibrationMethods::RetrieveGainTemplatePath(
    const TemplatePathOptions& options) const {
  return TemplatePath(options, L"gain", L".gn");
}

std::wstring CCalibrationMethods::RetrieveDefectTemplatePath(
    const TemplatePathOptions& options) const {
  return TemplatePath(options, L"defect", DefectEnding(sizelessNames_));
}

std::wstring CCalibrationMethods::OverlayPath(const wchar_t* stem) const {
  // Leads to the folder Default beside the template directory. The size is that of the region, not
  // of the full frame, because AddOverlay compares it with the cropped map.
  return templateDir_ + L".." + kSeparator + L"Default" + kSeparator + stem +
         (sizelessNames_ ? L"" : SizeText(geometry_.size)) + DefectEnding(sizelessNames_);
}

std::wstring CCalibrationMethods::MergePath(const std::wstring& workDir, const wchar_t* stem,
                                            Size size) {
  // Takes the size of the file being merged, and carries it whatever the naming mode is.
  return AddTrailingBackslash(workDir) + L"Correct" + kSeparator + L"Default" + kSeparator + stem +
         SizeText(size) + DefectEnding(/*sizelessNames=*/false);
}

}  // namespace fpdcalib
