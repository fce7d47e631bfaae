#include "defect/finder/reference_frames.h"

#include <optional>
#include <utility>

#include "config/templates/common_template_file.h"
#include "defect/finder/dropped_lines.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/format.h"

namespace fpdcalib {
namespace {

constexpr size_t BytesOf(Size size) { return size.Area() * sizeof(uint16_t); }

std::optional<CDataBlock> LoadRawFrame(const ReferenceSource& source, const wchar_t* folder,
                                       int frameNumber) {
  CInputFile file(RawFramePath(source.dir, folder, frameNumber));
  if (!file) return std::nullopt;
  const Rect area = file.Size() == BytesOf(source.size) ? Rect::Of(source.size)
                                                        : InnerRect(source.size, source.margins);
  if (area.Empty() || file.Size() != BytesOf({area.Width(), area.Height()})) return std::nullopt;

  CDataBlock block(BytesOf(source.size));
  const FrameView target = block.Plane<uint16_t>(source.size).Sub(area);
  for (int y = 0; y < target.Height(); ++y) {
    if (!file.Read(std::as_writable_bytes(target.Row(y)))) return std::nullopt;
  }
  return block;
}

FindResult LoadRawPair(const ReferenceSource& source, int frameNumber, CFramePair& pair) {
  std::optional<CDataBlock> light = LoadRawFrame(source, L"dftlight", frameNumber);
  std::optional<CDataBlock> dark = LoadRawFrame(source, L"dftdark", frameNumber);
  if (!light || !dark) return FindResult::Failed;
  pair = {std::move(*light), std::move(*dark), source.size};
  return FindResult::Ok;
}

FindResult LoadStoredPair(const ReferenceSource& source, int frameNumber, CFramePair& pair) {
  CCommonTemplateFile file;
  const std::wstring path =
      FormatWString(L"%sdftframes%s%d.dff", source.dir, kSeparator, frameNumber);
  if (file.Load(path) != ResultCode::Ok || !file.Holds(kDefectFramesTypeName, source.size, 2) ||
      file.GetFrame(0).Empty() || file.GetFrame(1).Empty()) {
    return FindResult::UnusablePair;
  }
  pair = {std::move(file.GetBlocks()[0]), std::move(file.GetBlocks()[1]), source.size};
  return FindResult::Ok;
}

}  // namespace

CFramePair::CFramePair(CDataBlock light, CDataBlock dark, Size size)
    : light_(std::move(light)), dark_(std::move(dark)), size_(size) {}

void CFramePair::Reduce(const DroppedLines& lines) {
  RemoveDummyLines(Light(), lines);
  size_ = RemoveDummyLines(Dark(), lines).GetSize();
}

FindResult LoadDefectFrames(const ReferenceSource& source, int frameNumber, CFramePair& pair) {
  return source.fromRawFiles ? LoadRawPair(source, frameNumber, pair)
                             : LoadStoredPair(source, frameNumber, pair);
}

std::wstring RawFramePath(const std::wstring& dir, const wchar_t* folder, int frameNumber) {
  return FormatWString(L"%s%s%s%d.raw", dir, folder, kSeparator, frameNumber);
}

bool WriteU16RawFile(ConstFrameView frame, const std::wstring& path) {
  return !frame.Empty() && WriteFileAtomically(path, frame.Bytes()) == WriteStatus::Ok;
}

}  // namespace fpdcalib
