/*
 * Loads the light and dark frame of one number, from two raw files or from one stored file, and
 * writes raw files. LoadDefectFrames sets the size of the pair first, because Light and Dark lay
 * their views over the blocks by that size. Reduce then packs both frames in place and shrinks the
 * size to match.
 */
#include "defect/finder/reference_frames.h"

#include "config/templates/common_template_file.h"
#include "defect/finder/dropped_lines.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/format.h"

namespace fpdcalib {
namespace {

constexpr size_t BytesOf(Size size) { return size.Area() * sizeof(uint16_t); }

bool LoadRawFrame(const ReferenceSource& source, const std::wstring& path, CDataBlock& block) {
  CInputFile file(path);
  if (!file) return false;
  block.Resize(BytesOf(source.size));
  // The file size decides what the file holds. For a frame of 100 x 80 with margins of 10, 16000
  // bytes are the whole frame and 9600 the inner 80 x 60; other sizes fail.
  if (file.Size() == block.Bytes().size()) return file.Read(block.Bytes());

  const FrameView frame = block.Plane<uint16_t>(source.size);
  const FrameView inner = frame.Sub(InnerRect(source.size, source.margins));
  if (inner.Empty() || file.Size() != BytesOf(inner.GetSize())) return false;
  // A reused block may still hold an earlier frame, and only the inner rows are read below.
  FillPixels(frame, 0);
  for (int y = 0; y < inner.Height(); ++y) {
    if (!file.Read(std::as_writable_bytes(inner.Row(y)))) return false;
  }
  return true;
}

bool LoadRawPair(const ReferenceSource& source, int number, std::vector<CDataBlock>& blocks) {
  blocks.resize(2);
  return LoadRawFrame(source, RawFramePath(source.dir, L"dftlight", number), blocks[0]) &&
         LoadRawFrame(source, RawFramePath(source.dir, L"dftdark", number), blocks[1]);
}

bool LoadStoredPair(const ReferenceSource& source, int number, std::vector<CDataBlock>& blocks) {
  CCommonTemplateFile file;
  // Lends the old blocks to the file object for loading. The second swap takes them back, on
  // failure too.
  file.GetBlocks().swap(blocks);
  const bool usable = file.Load(FormatWString(L"%sdftframes%s%d.dff", source.dir, kSeparator,
                                              number)) == ResultCode::Ok &&
                      file.Holds(kDefectFramesTypeName, source.size, 2) &&
                      !file.GetFrame(0).Empty() && !file.GetFrame(1).Empty();
  file.GetBlocks().swap(blocks);
  return usable;
}

}  // namespace

void FramePair::Reduce(const DroppedLines& lines) {
  RemoveDummyLines(Light(), lines);
  // The size changes only after both cuts, since Light and Dark need the full size until then.
  size = RemoveDummyLines(Dark(), lines).GetSize();
}

FindResult LoadDefectFrames(const ReferenceSource& source, int frameNumber, FramePair& pair) {
  pair.size = source.size;
  if (source.fromRawFiles) {
    return LoadRawPair(source, frameNumber, pair.blocks) ? FindResult::Ok : FindResult::Failed;
  }
  return LoadStoredPair(source, frameNumber, pair.blocks) ? FindResult::Ok
                                                          : FindResult::UnusablePair;
}

std::wstring RawFramePath(const std::wstring& dir, const wchar_t* folder, int frameNumber) {
  return FormatWString(L"%s%s%s%d.raw", dir, folder, kSeparator, frameNumber);
}

bool WriteU16RawFile(ConstFrameView frame, const std::wstring& path) {
  return !frame.Empty() && WriteFileAtomically(path, frame.Bytes()) == WriteStatus::Ok;
}

}  // namespace fpdcalib
