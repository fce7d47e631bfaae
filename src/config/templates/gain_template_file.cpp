/*
 * Keeps a gain template as one block of consecutive 16-bit planes, with a value and a target per
 * point in the header. Plane positions and the default block size are computed from the header's
 * size and plane count, so SetPlaneCount belongs before Init, and Init before SetPlane.
 */
#include "config/templates/gain_template_file.h"

#include <cassert>

namespace fpdcalib {
namespace {

constexpr HeaderNumber<uint16_t> kOffsetBase{408};
constexpr HeaderNumber<uint16_t> kPlaneCount{410};

// Value and target alternate in steps of 4 bytes: point 2 has them at 430 and 432. The last point,
// 149, ends at 1022, where the encoded flag begins.
HeaderNumber<uint16_t> PointValue(size_t index) { return {422 + 4 * index}; }
HeaderNumber<uint16_t> PointTarget(size_t index) { return {424 + 4 * index}; }

}  // namespace

CGainTemplateFile::CGainTemplateFile()
    : CFpdFileBase({.binning = {406}, .gainLevel = {407}, .templateTag = {412}}, 1) {
  SetPlaneCount(1);
}

ResultCode CGainTemplateFile::Init(Size size, size_t byteCount) {
  if (!SetSize(size)) return ResultCode::InvalidArgument;
  SetTypeName(kGainTypeName);
  blocks_.resize(1);
  // SetSize must have run, as PlaneBytes reads the header. Two planes of 1000 x 800 pixels take
  // 3,200,000 bytes.
  blocks_[0] = CDataBlock(byteCount != 0 ? byteCount : GetPlaneCount() * PlaneBytes());
  return ResultCode::Ok;
}

ResultCode CGainTemplateFile::SetPlane(size_t index, std::span<const std::byte> bytes) {
  if (index >= GetPlaneCount() || blocks_.empty()) return ResultCode::InvalidArgument;
  blocks_[0].Write(index * PlaneBytes(), bytes);
  return ResultCode::Ok;
}

uint16_t CGainTemplateFile::GetPlaneCount() const { return header_.Get(kPlaneCount); }

void CGainTemplateFile::SetPlaneCount(uint16_t count) { header_.Set(kPlaneCount, count); }

void CGainTemplateFile::SetOffsetBase(uint16_t base) { header_.Set(kOffsetBase, base); }

GainPoint CGainTemplateFile::GetPoint(size_t index) const {
  assert(index < kMaxPoints);
  return {header_.Get(PointValue(index)), header_.Get(PointTarget(index))};
}

void CGainTemplateFile::SetPoint(size_t index, GainPoint point) {
  assert(index < kMaxPoints);
  header_.Set(PointValue(index), point.value);
  header_.Set(PointTarget(index), point.target);
}

bool CGainTemplateFile::IsWellFormed() const {
  // A larger block passes too, since Init can be given a byte count of its own.
  return GetTypeName() == kGainTypeName && !blocks_.empty() && GetPlaneCount() <= kMaxPoints &&
         blocks_[0].Bytes().size() >= GetPlaneCount() * PlaneBytes();
}

}  // namespace fpdcalib
