#include "config/templates/defect_template_file.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace fpdcalib {
namespace {

constexpr HeaderNumber<uint8_t> kLowerHalf{406};
constexpr HeaderNumber<uint8_t> kLineThreshold{409};
constexpr int kDefaultLineThreshold = 5;

enum Block : size_t { kMapBlock, kRowBlock, kColBlock, kLowerColBlock, kDefectBlockCount };

/// Parallel lines of one length, with the number of marked pixels on each.
struct Lines {
  /// Starts with no line flagged. `fraction` of `length` pixels may be marked on a good line.
  Lines(std::span<uint8_t> lineFlags, int length, float fraction)
      : flags(lineFlags),
        counts(lineFlags.size()),
        limit(static_cast<uint32_t>(static_cast<float>(length) * fraction)) {
    std::ranges::fill(flags, 0);
  }

  /// Flags the lines that have passed the limit since the last call, and lists them.
  std::vector<int> FlagNewDefects() {
    std::vector<int> found;
    for (size_t i = 0; i < flags.size(); ++i) {
      if (flags[i] != 0 || counts[i] <= limit) continue;
      flags[i] = kMarked;
      found.push_back(static_cast<int>(i));
    }
    return found;
  }

  std::span<uint8_t> flags;
  std::vector<uint32_t> counts;
  uint32_t limit;
};

/// Fills the defective lines of a map. Marks are only ever added, so the result does not depend on
/// the order in which lines are filled: the map is counted once and the counts are kept up to date.
class CLineAnalysis {
 public:
  /// Rows from `split` on belong to the `lower` columns, the others to the `upper` ones.
  CLineAnalysis(MapView map, int split, Lines rows, Lines upper, Lines lower)
      : map_(map),
        split_(split),
        rows_(std::move(rows)),
        upper_(std::move(upper)),
        lower_(std::move(lower)) {}

  /// Answers the number of marked pixels.
  uint32_t Run() {
    for (int y = 0; y < map_.Height(); ++y) CountRow(y);
    for (bool filled = true; filled;) {
      filled = FillRows();
      filled |= FillColumns(upper_, 0, split_);
      filled |= FillColumns(lower_, split_, map_.Height());
    }
    return std::accumulate(rows_.counts.begin(), rows_.counts.end(), uint32_t{0});
  }

 private:
  Lines& ColumnsAt(int y) { return y < split_ ? upper_ : lower_; }

  void CountRow(int y) {
    const std::span<const uint8_t> row = map_.Row(y);
    const std::span<uint32_t> columnCounts = ColumnsAt(y).counts;
    uint32_t count = 0;
    for (size_t x = 0; x < row.size(); ++x) {
      const uint32_t marked = row[x] != 0 ? 1 : 0;
      columnCounts[x] += marked;
      count += marked;
    }
    rows_.counts[y] = count;
  }

  void Mark(int y, int x) {
    if (std::exchange(map_(y, x), kMarked) != 0) return;
    ++rows_.counts[y];
    ++ColumnsAt(y).counts[x];
  }

  bool FillRows() {
    const std::vector<int> found = rows_.FlagNewDefects();
    for (const int y : found) {
      for (int x = 0; x < map_.Width(); ++x) Mark(y, x);
    }
    return !found.empty();
  }

  bool FillColumns(Lines& columns, int firstRow, int endRow) {
    const std::vector<int> found = columns.FlagNewDefects();
    for (int y = firstRow; y < endRow; ++y) {
      for (const int x : found) Mark(y, x);
    }
    return !found.empty();
  }

  MapView map_;
  int split_;
  Lines rows_;
  Lines upper_;
  Lines lower_;
};

}  // namespace

CDefectTemplateFile::CDefectTemplateFile()
    : CFpdFileBase({.binning = {407}, .gainLevel = {408}, .templateTag = {410}},
                   kDefectBlockCount) {}

ResultCode CDefectTemplateFile::Init(ConstMapView pixelMap, std::span<const uint8_t> rowFlags,
                                     std::span<const uint8_t> colFlags,
                                     std::span<const uint8_t> lowerColFlags) {
  const Size size = pixelMap.GetSize();
  const bool flagsFit = std::ssize(rowFlags) == size.height && std::ssize(colFlags) == size.width &&
                        (lowerColFlags.empty() || std::ssize(lowerColFlags) == size.width);
  if (pixelMap.Empty() || !flagsFit || !SetSize(size)) return ResultCode::InvalidArgument;
  SetTypeName(kDefectTypeName);
  header_.Set(kLowerHalf, lowerColFlags.empty() ? 0 : 1);

  blocks_.resize(kDefectBlockCount);
  blocks_[kMapBlock] = CDataBlock::Uninitialized(size.Area());
  CopyPixels(pixelMap, PixelMap());
  blocks_[kRowBlock] = CDataBlock(std::as_bytes(rowFlags));
  blocks_[kColBlock] = CDataBlock(std::as_bytes(colFlags));
  blocks_[kLowerColBlock] = CDataBlock(colFlags.size());
  blocks_[kLowerColBlock].Write(0, std::as_bytes(lowerColFlags));
  return ResultCode::Ok;
}

ResultCode CDefectTemplateFile::Load(const std::wstring& path, bool analyze) {
  const ResultCode result = Load(path);
  if (result == ResultCode::Ok && analyze) AnalyzeLineDefects();
  return result;
}

ResultCode CDefectTemplateFile::Save(const std::wstring& path, bool stampNow) {
  AnalyzeLineDefects();
  return CFpdFileBase::Save(path, stampNow);
}

void CDefectTemplateFile::AnalyzeLineDefects() {
  defectCount_ = 0;
  if (!IsWellFormed()) return;
  const int percent = header_.Get(kLineThreshold);
  const float fraction = static_cast<float>(percent != 0 ? percent : kDefaultLineThreshold) / 100;
  const auto lines = [&](Block block, int count, int length) {
    return Lines(blocks_[block].Values<uint8_t>().first(count), length, fraction);
  };
  // With an odd height the lower half has one row more, but the limit of the upper half.
  const Size size = GetSize();
  const int split = HasLowerHalf() ? size.height / 2 : size.height;
  defectCount_ = CLineAnalysis(PixelMap(), split, lines(kRowBlock, size.height, size.width),
                               lines(kColBlock, size.width, split),
                               lines(kLowerColBlock, HasLowerHalf() ? size.width : 0, split))
                     .Run();
}

bool CDefectTemplateFile::HasLowerHalf() const { return header_.Get(kLowerHalf) != 0; }

void CDefectTemplateFile::SetLineThreshold(uint8_t percent) {
  header_.Set(kLineThreshold, percent);
}

MapView CDefectTemplateFile::PixelMap() { return blocks_[kMapBlock].Plane<uint8_t>(GetSize()); }

ConstMapView CDefectTemplateFile::PixelMap() const {
  return blocks_[kMapBlock].Plane<uint8_t>(GetSize());
}

std::span<const uint8_t> CDefectTemplateFile::RowFlags() const {
  return blocks_[kRowBlock].Values<uint8_t>().first(GetHeight());
}

std::span<const uint8_t> CDefectTemplateFile::ColFlags() const {
  return blocks_[kColBlock].Values<uint8_t>().first(GetWidth());
}

std::span<const uint8_t> CDefectTemplateFile::LowerColFlags() const {
  return blocks_[kLowerColBlock].Values<uint8_t>().first(HasLowerHalf() ? GetWidth() : 0);
}

bool CDefectTemplateFile::IsWellFormed() const {
  const auto holds = [&](Block block, size_t size) {
    return blocks_[block].Bytes().size() >= size;
  };
  return GetTypeName() == kDefectTypeName && blocks_.size() == kDefectBlockCount &&
         holds(kMapBlock, GetSize().Area()) && holds(kRowBlock, GetHeight()) &&
         holds(kColBlock, GetWidth()) && (!HasLowerHalf() || holds(kLowerColBlock, GetWidth()));
}

}  // namespace fpdcalib
