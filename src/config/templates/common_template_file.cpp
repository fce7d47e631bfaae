/*
 * Fills template files made of plain blocks, on top of the header and block list of the base
 * class. Setting data validates the size before touching the blocks, so a rejected call keeps the
 * old ones.
 */
#include "config/templates/common_template_file.h"

#include <utility>
#include <vector>

namespace fpdcalib {
namespace {

constexpr HeaderNumber<uint16_t> kFrameRate{408};
constexpr HeaderNumber<uint32_t> kFramePeriod{412};

}  // namespace

CCommonTemplateFile::CCommonTemplateFile(std::wstring_view typeName)
    : CFpdFileBase({.binning = {406}, .gainLevel = {407}, .templateTag = {411}}, 1) {
  SetTypeName(typeName);
}

ResultCode CCommonTemplateFile::SetData(Size size,
                                        std::initializer_list<std::span<const std::byte>> blocks) {
  if (!SetSize(size)) return ResultCode::InvalidArgument;
  // The copies are complete before the old blocks go, so the spans may point into them.
  blocks_ = std::vector<CDataBlock>(blocks.begin(), blocks.end());
  return ResultCode::Ok;
}

ResultCode CCommonTemplateFile::SetData(Size size, CDataBlock block) {
  if (!SetSize(size)) return ResultCode::InvalidArgument;
  blocks_.resize(1);
  blocks_[0] = std::move(block);
  return ResultCode::Ok;
}

ResultCode CCommonTemplateFile::SetBlock(size_t index, std::span<const std::byte> bytes) {
  if (index >= blocks_.size()) return ResultCode::InvalidArgument;
  // The block takes the length of the new bytes, whatever it held before.
  blocks_[index] = CDataBlock(bytes);
  return ResultCode::Ok;
}

void CCommonTemplateFile::SetFramePeriod(uint32_t milliseconds) {
  header_.Set(kFramePeriod, milliseconds);
  // Whole frames per second, rounded down: 300 ms gives 3, and anything above 1000 ms gives 0.
  header_.Set(kFrameRate, milliseconds == 0 ? 0 : 1000 / milliseconds);
}

}  // namespace fpdcalib
