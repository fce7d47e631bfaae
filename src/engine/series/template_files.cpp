// What the files of all series have in common.
#include "engine/calibration.h"

namespace fpdcalib {

void CCalibration::DescribeReadout(CFpdFileBase& file) const {
  file.SetProductId(static_cast<uint16_t>(ProductId()));
  file.SetBinning(static_cast<uint8_t>(GetAttr(Attr::Binning)));
  file.SetGainLevel(static_cast<uint8_t>(GetAttr(Attr::GainLevel)));
}

void CCalibration::DescribeTemplate(CFpdFileBase& file) const {
  DescribeReadout(file);
  file.SetTemplateTag(static_cast<uint8_t>(GetAttr(Attr::TemplateTag)));
}

void CCalibration::SaveTemplate(CFpdFileBase& file, const std::wstring& path) {
  Require(file.Save(path, true) == ResultCode::Ok, ResultCode::InternalError);
}

CCommonTemplateFile CCalibration::MakeFramesFile(std::wstring_view typeName, Blocks frames) const {
  CCommonTemplateFile file(typeName);
  DescribeReadout(file);
  file.SetEncodedFlag(FramesEncodedFlag());
  Check(file.SetData(size_, frames));
  return file;
}

}  // namespace fpdcalib
