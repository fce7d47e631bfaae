/*
 * Turns a header and a list of blocks into a byte stream and back: the header, then for each block
 * a 16-byte prefix and its payload. Files and memory buffers share one reading path, because both
 * are wrapped as a ByteSource that hands out the next bytes in order. The header has to come
 * first, since its block count, data size and encoded flag steer everything after it. A full read
 * ends with the derived class's IsWellFormed, which decides whether the content is accepted.
 */
#include "config/templates/fpd_file_base.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/file.h"

namespace fpdcalib {
namespace {

constexpr uint16_t kLittleEndianMark = 0x4949;  // "II"

/// Stands before each payload.
struct BlockHeader {
  // Payload bytes only; the 16 bytes of this prefix are not counted.
  uint32_t length = 0;
  std::array<uint32_t, 3> reserved{};
};
// The struct is read and written as raw bytes, so padding or another field would change the file
// format.
static_assert(sizeof(BlockHeader) == 16);

}  // namespace

CFpdFileBase::CFpdFileBase(const SettingsLayout& settings, size_t blockCount)
    : blocks_(blockCount), settings_(settings) {
  // A load overwrites this mark with the file's own, and Save does not set it again.
  SetByteOrderMark(kLittleEndianMark);
  SetHeaderSize(TemplateFileHeader::kSize);
}

ResultCode CFpdFileBase::Load(const std::wstring& path) {
  CInputFile file(path);
  if (!file) return ResultCode::CannotOpenFile;
  return Read([&](std::span<std::byte> bytes) { return file.Read(bytes); }, file.Size());
}

ResultCode CFpdFileBase::LoadFromBuffer(std::span<const std::byte> buffer) {
  const auto source = [&](std::span<std::byte> bytes) {
    if (bytes.size() > buffer.size()) return false;
    std::ranges::copy(buffer.first(bytes.size()), bytes.begin());
    // The captured span shrinks with each read, so it serves as the read position.
    buffer = buffer.subspan(bytes.size());
    return true;
  };
  return Read(source, buffer.size());
}

// On the direct path the header describes the file but blocks_ stays empty, so GetFrame then
// answers an empty view. The fallback path leaves the blocks loaded.
ResultCode CFpdFileBase::LoadPart(const std::wstring& path, uint64_t offset,
                                  std::span<std::byte> part) {
  CInputFile file(path);
  if (!file) return ResultCode::CannotOpenFile;
  const auto source = [&](std::span<std::byte> bytes) { return file.Read(bytes); };
  blocks_.clear();
  if (!ReadHeader(source, file.Size())) return ResultCode::FileDamaged;

  // Only a plain payload can be entered in the middle: scrambling reorders sections and needs the
  // whole length. With one block, the payload starts at a fixed place.
  if (GetEncodedFlag() == 0 && header_.Get(kBlockCount) == 1) {
    constexpr uint64_t kPayloadStart = TemplateFileHeader::kSize + sizeof(BlockHeader);
    BlockHeader block;
    const bool read = source(std::as_writable_bytes(std::span(&block, 1))) &&
                      kPayloadStart + block.length <= file.Size() &&
                      offset + part.size() <= block.length && file.Seek(kPayloadStart + offset) &&
                      source(part);
    return read ? ResultCode::Ok : ResultCode::FileDamaged;
  }
  // Read starts with the header again, hence the return to the beginning.
  if (!file.Seek(0) || Read(source, file.Size()) != ResultCode::Ok || blocks_.empty() ||
      offset + part.size() > blocks_[0].Bytes().size()) {
    return ResultCode::FileDamaged;
  }
  std::ranges::copy(blocks_[0].Bytes().subspan(offset, part.size()), part.begin());
  return ResultCode::Ok;
}

bool CFpdFileBase::ReadHeader(const ByteSource& source, uint64_t size) {
  return source(std::as_writable_bytes(std::span(header_.bytes))) &&
         size >= TemplateFileHeader::kSize + GetDataSize();
}

ResultCode CFpdFileBase::Read(const ByteSource& source, uint64_t size) {
  if (!ReadHeader(source, size)) return ResultCode::FileDamaged;
  uint64_t end = TemplateFileHeader::kSize;
  // Blocks that survive the resize keep their memory, which is reused below when the length
  // matches.
  blocks_.resize(header_.Get(kBlockCount));
  for (CDataBlock& payload : blocks_) {
    BlockHeader block;
    if (!source(std::as_writable_bytes(std::span(&block, 1)))) return ResultCode::FileDamaged;
    // Two payloads of 100 bytes move `end` to 116 and then 232 bytes past the header.
    end += sizeof block + block.length;
    // Tested before the allocation, so that a damaged length cannot ask for gigabytes.
    if (size < end) return ResultCode::FileDamaged;
    if (payload.Bytes().size() != block.length) payload = CDataBlock::Uninitialized(block.length);
    if (!DecodeBlock(source, payload)) return ResultCode::FileDamaged;
  }
  return IsWellFormed() ? ResultCode::Ok : ResultCode::FileDamaged;
}

ResultCode CFpdFileBase::Save(const std::wstring& path, bool stampNow) {
  uint64_t dataSize = 0;
  for (const CDataBlock& block : blocks_) dataSize += sizeof(BlockHeader) + block.Bytes().size();
  // Checked in 64 bits before anything is written. A total that fits also proves that each block
  // length fits its 32-bit field.
  if (dataSize > UINT32_MAX || blocks_.size() > UINT16_MAX) return ResultCode::WriteFailed;

  const WriteStatus status = WriteFileAtomically(path, [&](const ByteSink& sink) {
    // These fields must be final before the header bytes go to the sink below.
    SetHeaderSize(TemplateFileHeader::kSize);
    SetDataSize(static_cast<uint32_t>(dataSize));
    header_.Set(kBlockCount, static_cast<uint16_t>(blocks_.size()));
    if (stampNow) SetTimeStamp(DBTimeStamp());
    sink(std::as_bytes(std::span(header_.bytes)));
    for (const CDataBlock& payload : blocks_) {
      const BlockHeader block{static_cast<uint32_t>(payload.Bytes().size())};
      sink(std::as_bytes(std::span(&block, 1)));
      EncodeBlock(payload, sink);
    }
  });
  if (status == WriteStatus::CannotCreate) return ResultCode::CannotOpenFile;
  return status == WriteStatus::Ok ? ResultCode::Ok : ResultCode::WriteFailed;
}

void CFpdFileBase::EncodeBlock(const CDataBlock& block, const ByteSink& sink) const {
  if (GetEncodedFlag() == 0) {
    sink(block.Bytes());
  } else {
    ScrambleBuffer(block.Bytes(), sink, BuiltInScrambleKey());
  }
}

// Depends on the encoded flag of the header just read, so ReadHeader must have run before.
bool CFpdFileBase::DecodeBlock(const ByteSource& source, CDataBlock& block) const {
  return GetEncodedFlag() == 0 ? source(block.Bytes())
                               : UnscrambleBuffer(source, block.Bytes(), BuiltInScrambleKey());
}

ConstFrameView CFpdFileBase::GetFrame(size_t block, size_t plane) const {
  if (block >= blocks_.size()) return {};
  return blocks_[block].Plane<uint16_t>(GetSize(), plane);
}

bool CFpdFileBase::Holds(std::wstring_view typeName, Size size, size_t blockCount) const {
  return GetTypeName() == typeName && GetSize() == size && blocks_.size() >= blockCount;
}

bool CFpdFileBase::SetSize(Size size) {
  // Both sides are tested before either is stored. 65535 still fits, while 65536 would be cut to
  // 0.
  if (size.Empty() || size.width > UINT16_MAX || size.height > UINT16_MAX) return false;
  SetWidth(static_cast<uint16_t>(size.width));
  SetHeight(static_cast<uint16_t>(size.height));
  return true;
}

}  // namespace fpdcalib
