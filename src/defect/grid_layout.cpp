#include "defect/grid_layout.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "config/ini_parser.h"
#include "config/key_reader.h"
#include "platform/format.h"

namespace fpdcalib {
namespace {

/// Whole cells of `length` lines between two partial ones; a partial size of 0 means none.
struct AxisCells {
  int length;
  int leading;
  int trailing;
};

/// Panels of this width have their read-out chips centred; two negative grid lengths follow them.
constexpr int kCentredChipsWidth = 2448;

AxisCells ConfiguredCells(int extent, int length, int leading, int trailing) {
  leading = std::max(leading, 0);
  return {length, leading, trailing > 0 ? trailing : (extent - leading) % length};
}

std::optional<AxisCells> ColumnCells(int width, const TestLayout& layout,
                                     const GridPartsInput& input) {
  const int length = layout.gridLength.width;
  if (length > 0)
    return ConfiguredCells(width, length, layout.gridEdge.left, layout.gridEdge.right);
  if (width == input.panelSize.width && width == kCentredChipsWidth) {
    if (length == -2) return AxisCells{256, 200, 200};
    if (length == -1) return AxisCells{64, 72, 72};
  }
  if (input.chipSize.width < 1) return std::nullopt;
  return ConfiguredCells(width, input.chipSize.width, 0, 0);
}

std::optional<AxisCells> RowCells(int height, const TestLayout& layout,
                                  const GridPartsInput& input) {
  const int length = layout.gridLength.height;
  if (length > 0) {
    return ConfiguredCells(height, length, layout.gridEdge.top, layout.gridEdge.bottom);
  }
  const int chip = input.chipSize.height;
  if (chip < 1) return std::nullopt;
  const int partial = input.partialChipRows;
  if (height == input.panelSize.height && partial > 0 && partial < height) {
    if ((height - partial) % chip == 0) return AxisCells{chip, 0, partial};
    if (height > 2 * partial && (height - 2 * partial) % chip == 0) {
      return AxisCells{chip, partial, partial};
    }
  }
  return ConfiguredCells(height, chip, 0, 0);
}

std::vector<int> FirstLines(int extent, const AxisCells& cells) {
  const auto missing = [&](int64_t partial) { return partial > 0 ? cells.length - partial : 0; };
  const int64_t count = (extent + missing(cells.leading) + missing(cells.trailing)) / cells.length;
  std::vector<int> lines;
  for (int64_t index = 0; index < count; ++index) {
    lines.push_back(index == 0 ? 0
                               : static_cast<int>(index * cells.length - missing(cells.leading)));
  }
  return lines;
}

/// Reads the keys `prefix` + "1" to `count`. Beyond the second, a missing one repeats the last
/// spacing. Empty unless they rise from 0 and stay below `extent`.
std::vector<int> ReadFirstLines(const CSectionReader& group, const std::string& prefix, int count,
                                int extent) {
  std::vector<int> lines;
  for (int index = 0; index < count; ++index) {
    int line = index < 2 ? 0 : 2 * lines[index - 1] - lines[index - 2];
    group.Read(FormatString("%s%d", prefix, index + 1), &line);
    if (index == 0 ? line != 0 : line <= lines.back() || line >= extent) return {};
    lines.push_back(line);
  }
  return lines;
}

std::optional<GridLayouts> ReadGroup(const CSectionReader& group, Size frame) {
  constexpr std::array<const char*, kLayoutCount> kLetters = {"A", "B", "C"};
  GridLayouts layouts;
  for (int index = 0; index < kLayoutCount; ++index) {
    const std::string letter = kLetters[index];
    Size counts;
    if (!group.Read("Count" + letter + "X", &counts.width) && index > 0) {
      layouts[index] = layouts[0];
      continue;
    }
    group.Read("Count" + letter + "Y", &counts.height);
    GridLayout& layout = layouts[index];
    layout.firstColumns = ReadFirstLines(group, letter + "X", counts.width, frame.width);
    layout.firstRows = ReadFirstLines(group, letter + "Y", counts.height, frame.height);
    if (layout.firstColumns.empty() || layout.firstRows.empty()) return std::nullopt;
  }
  return layouts;
}

bool Applies(const CSectionReader& group, Size frame, const GridPartsInput& input) {
  Size size;
  int x = 0;
  int y = 0;
  group.Read({{"Width", &size.width}, {"Height", &size.height}, {"OffsetX", &x}, {"OffsetY", &y}});
  return size == frame && x == input.roiX && y == input.roiY;
}

/// The number n of a section named "group<n>" with n in 1..`count`, as FormatString("group%d")
/// spells it; nothing for any other section.
std::optional<int> GroupNumber(std::string_view name, int count) {
  constexpr std::string_view kPrefix = "group";
  if (name.size() <= kPrefix.size() || !EqualsNoCase(name.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(kPrefix.size());
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.front() < '1' || digits.front() > '9' || error != std::errc() ||
      end != digits.data() + digits.size() || number > count) {
    return std::nullopt;
  }
  return number;
}

/// The sections of groups 1 to `count` that the file has, by rising number. A file of any size and
/// any count is walked in time of its own size.
std::vector<std::pair<int, std::string_view>> GroupSections(const CIniParser& ini, int count) {
  std::vector<std::pair<int, std::string_view>> groups;
  for (const std::string_view name : ini.SectionNames()) {
    if (const std::optional<int> number = GroupNumber(name, count))
      groups.emplace_back(*number, name);
  }
  std::ranges::sort(groups);
  return groups;
}

}  // namespace

std::optional<GridLayouts> ComputeGridLayouts(const DefectFindConfig& record,
                                              const GridPartsInput& input) {
  const Size frame = record.ReducedSize();
  GridLayouts layouts;
  for (int index = 0; index < kLayoutCount; ++index) {
    const auto columns = ColumnCells(frame.width, record.layouts[index], input);
    const auto rows = RowCells(frame.height, record.layouts[index], input);
    if (!columns || !rows) return std::nullopt;
    layouts[index] = {FirstLines(frame.width, *columns),
                      FirstLines(frame.height, *rows),
                      {columns->length, rows->length}};
  }
  return layouts;
}

std::optional<GridLayouts> ReadGridLayouts(Size frame, const GridPartsInput& input) {
  CIniParser ini;
  if (!ini.Load(input.workDir + L"defect_grid.ini")) return std::nullopt;
  int groups = 0;
  ini.GetInt("basic", "Groups", groups);

  // A group that the file lacks reads as all zeros. It applies only to an empty frame at the
  // origin, and is then rejected, which ends the walk.
  const bool missingGroupApplies = frame == Size{} && input.roiX == 0 && input.roiY == 0;
  std::optional<GridLayouts> chosen;
  int64_t expected = 1;  // holds the number after INT_MAX too
  for (const auto& [number, section] : GroupSections(ini, groups)) {
    if (number != expected && missingGroupApplies) break;
    expected = int64_t{number} + 1;
    const CSectionReader group(ini, section);
    if (!Applies(group, frame, input)) continue;
    std::optional<GridLayouts> layouts = ReadGroup(group, frame);
    if (!layouts) break;
    chosen = std::move(layouts);
  }
  return chosen;
}

}  // namespace fpdcalib
