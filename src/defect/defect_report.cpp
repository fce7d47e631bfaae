// The report sorts the defects the way panel grades are given: lines by their thickness and their
// distance, and the remaining points by how many of their eight neighbours are defective too.

#include "defect/defect_report.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/format.h"

namespace fpdcalib {
namespace {

using Flags = std::span<const uint8_t>;

/// A point with at least so many defective neighbours is in the core of a cluster.
constexpr int kCoreNeighbours = 7;

/// A report's text, with CR LF line ends on every platform.
class CReportText {
 public:
  template <class... Args>
  void Line(std::string_view format, const Args&... args) {
    text_ += FormatString(format, args...);
    text_ += "\r\n";
  }

  bool Write(const std::wstring& path) const {
    return WriteFileAtomically(path, std::as_bytes(std::span(text_))) == WriteStatus::Ok;
  }

 private:
  std::string text_;
};

// Groups adjacent flagged lines into runs and keeps the smallest distance between two runs.
// `minGap` starts with the value that the caller gives and keeps it when no set of flags has two
// runs. Add may be called for several sets: their runs add up, but no distance is taken from one
// set to the next.
struct LineStatistics {
  int minGap;
  std::array<int, 3> runs{};  ///< Of one line, of two, of three or more.

  void Add(Flags flags) {
    const int count = static_cast<int>(flags.size());
    int lastFlagged = -1;
    for (int line = 0; line < count; ++line) {
      if (flags[line] == 0) continue;
      // The flags 0 1 1 0 0 1 count one double and one single line, with a gap of 5 - 2 = 3. As
      // adjacent lines merge into one run, a gap is at least 2.
      const int first = line;
      while (line + 1 < count && flags[line + 1] != 0) ++line;
      ++runs[std::min(line - first, 2)];
      if (lastFlagged >= 0) minGap = std::min(minGap, first - lastFlagged);
      // `line` is now the last of its run, so the next gap is measured from the near edge.
      lastFlagged = line;
    }
  }
};

/// `maps` without those that do not belong to a frame of `size`.
DefectReportMaps Fitting(DefectReportMaps maps, Size size) {
  // An empty map or flag list means "not given" to the code below. After this step each one is
  // either empty or of full length, which lets that code index it without further checks.
  if (maps.pixelMap.GetSize() != size) maps.pixelMap = {};
  if (std::ssize(maps.rowFlags) != size.height) maps.rowFlags = {};
  if (std::ssize(maps.columnFlags) != size.width) maps.columnFlags = {};
  if (std::ssize(maps.lowerColumnFlags) != size.width) maps.lowerColumnFlags = {};
  return maps;
}

/// The defective pixels that lie on no defective line.
Map PointsOf(const DefectReportMaps& maps) {
  Map points(maps.pixelMap);
  const bool split = !maps.columnFlags.empty() && !maps.lowerColumnFlags.empty();
  for (int y = 0; y < points.Height(); ++y) {
    if (!maps.rowFlags.empty() && maps.rowFlags[y] != 0) std::ranges::fill(points.Row(y), 0);
    // With both lists, the rows from Height() / 2 on use the lower flags: of 5 rows these are rows
    // 2 to 4. Without the upper list `columns` is empty and no column is removed.
    const Flags columns =
        split && y >= points.Height() / 2 ? maps.lowerColumnFlags : maps.columnFlags;
    for (int x = 0; x < std::ssize(columns); ++x) {
      if (columns[x] != 0) points(y, x) = 0;
    }
  }
  return points;
}

template <class Visit>
void ForEachPoint(ConstMapView points, const Rect& region, Visit visit) {
  for (int y = region.top; y <= region.bottom; ++y) {
    for (int x = region.left; x <= region.right; ++x) {
      if (points(y, x) != 0) visit(y, x);
    }
  }
}

/// The neighbours of the point (y, x) that are points too.
int CountNeighbours(ConstMapView points, int y, int x) {
  int count = 0;
  // The clipped window keeps the count inside the image, so a corner point has three neighbours at
  // most. The window includes the point itself, hence the 1 taken off below; (y, x) must therefore
  // be a point.
  ForEachPoint(points, Intersect({x - 1, y - 1, x + 1, y + 1}, points.Bounds()),
               [&](int, int) { ++count; });
  return count - 1;
}

void AddPointClasses(CReportText& text, ConstMapView points, const Rect& region) {
  std::array<int, 9> fullClasses{};
  std::array<int, 9> coreClasses{};
  Map cores(points.GetSize());
  // Only points in the region are classed, but their neighbours may lie outside it.
  ForEachPoint(points, region, [&](int y, int x) {
    const int neighbours = CountNeighbours(points, y, x);
    ++fullClasses[neighbours];
    if (neighbours >= kCoreNeighbours) cores(y, x) = kMarked;
  });
  // Needs the finished `cores`, so it cannot join the pass above. A lone solid block of 5 x 5
  // points has 9 cores, its inner 3 x 3; among these, one has 8 core neighbours, four have 5 and
  // four have 3. Cores are marked only inside the region.
  ForEachPoint(cores, region, [&](int y, int x) { ++coreClasses[CountNeighbours(cores, y, x)]; });

  for (int n = 0; n <= 8; ++n) text.Line("Full Class%d:\t%d", n, fullClasses[n]);
  for (int n = 1; n <= 8; ++n) text.Line("Meta7+8 Class%d:\t%d", n, coreClasses[n]);
}

CReportText Summary(const DefectReportMaps& maps, ConstMapView points, const Rect& region) {
  // The gaps start at the height and width, which the report shows when there are no two runs to
  // compare.
  LineStatistics rows{points.Height()};
  LineStatistics columns{points.Width()};
  rows.Add(maps.rowFlags);
  columns.Add(maps.columnFlags);
  // The halves are counted apart, so a column that is defective in both counts twice.
  if (!maps.columnFlags.empty()) columns.Add(maps.lowerColumnFlags);

  CReportText text;
  AddPointClasses(text, points, region);
  text.Line("Single Horizontal Defect Lines:\t%d", rows.runs[0]);
  text.Line("Single Vertical Defect Lines:\t%d", columns.runs[0]);
  text.Line("Double Horizontal Defect Lines:\t%d", rows.runs[1]);
  text.Line("Double Vertical Defect Lines:\t%d", columns.runs[1]);
  text.Line("Triple Horizontal or Vertical Defect Lines:\t%d", rows.runs[2] + columns.runs[2]);
  text.Line("Min Gap Between Horizontal Defect Lines/Line Pairs:\t%d", rows.minGap);
  text.Line("Min Gap Between Vertical Defect Lines/Line Pairs:\t%d", columns.minGap);
  return text;
}

/// Lists `points` and the lines of `lines`. `kind` goes into the headings.
CReportText Listing(const char* kind, ConstMapView points, const Rect& region,
                    const DefectReportMaps& lines, bool splitColumns) {
  CReportText text;
  int count = 0;
  // A pass of its own, because the count stands in the heading above the points.
  ForEachPoint(points, region, [&](int, int) { ++count; });
  text.Line("Count of %s points in format 'row_id,column_id': %d", kind, count);
  ForEachPoint(points, region, [&](int y, int x) { text.Line("%d,%d", y, x); });

  const auto list = [&](const char* what, const char* id, Flags flags) {
    // Any value other than 0 counts as a flag, as in the loop below.
    text.Line("Count of %s %s in format '%s': %d", kind, what, id,
              std::ssize(flags) - std::ranges::count(flags, 0));
    for (size_t line = 0; line < flags.size(); ++line) {
      if (flags[line] != 0) text.Line("%d", line);
    }
  };
  list("rows", "row_id", lines.rowFlags);
  list(splitColumns ? "columns(top)" : "columns", "column_id", lines.columnFlags);
  if (splitColumns) list("columns(bottom)", "column_id", lines.lowerColumnFlags);
  return text;
}

CReportText AllDefects(DefectReportMaps maps, ConstMapView points, const Rect& region) {
  // Taken before the lower flags are dropped, so the headings still name top and bottom when the
  // upper flags are absent; both lists are then empty.
  const bool split = !maps.lowerColumnFlags.empty();
  if (maps.columnFlags.empty()) maps.lowerColumnFlags = {};
  return Listing("defect", points, region, maps, split);
}

/// The flags set `now` and not `before`; none unless both are given.
std::vector<uint8_t> NewFlags(Flags now, Flags before) {
  // With one side empty the result is empty too, so without earlier data no line is called new.
  std::vector<uint8_t> added(std::min(now.size(), before.size()));
  for (size_t i = 0; i < added.size(); ++i) added[i] = before[i] == 0 ? now[i] : 0;
  return added;
}

CReportText AdditionalDefects(const DefectReportMaps& current, const DefectReportMaps& previous,
                              const Map& points, const Rect& region) {
  const bool comparable = !previous.pixelMap.Empty();
  // The earlier points are also taken without their lines. A pixel that was defective before, but
  // on a line that is no longer flagged, is therefore listed as additional.
  const auto pixels = NewFlags(points.Pixels(), (comparable ? PointsOf(previous) : Map()).Pixels());
  const auto rows = NewFlags(current.rowFlags, previous.rowFlags);
  const auto columns = NewFlags(current.columnFlags, previous.columnFlags);
  const auto lowerColumns = NewFlags(current.lowerColumnFlags, previous.lowerColumnFlags);
  const bool split = !current.lowerColumnFlags.empty() || !previous.lowerColumnFlags.empty();
  // Without an earlier map `pixels` is empty while the view keeps the full size, so the region has
  // to be replaced as well, to keep the listing from reading it.
  return Listing("additional defect", {pixels.data(), points.GetSize()},
                 comparable ? region : Rect{}, {{}, rows, columns, lowerColumns}, split);
}

}  // namespace

bool WriteDefectReport(const DefectReportInput& input) try {
  if (input.current.pixelMap.Empty()) return false;
  const Size size = input.current.pixelMap.GetSize();
  // Has to come before PointsOf, which indexes the flags by the size of the pixel map.
  const DefectReportMaps current = Fitting(input.current, size);
  const Map points = PointsOf(current);
  // The border limits the points only; lines are counted and listed over the whole frame.
  const Rect region = InnerRect(size, input.border);

  // The files are written one after the other, and the first failure ends the work. Files written
  // before it remain on the disk although the result is false.
  if (!Summary(current, points, region).Write(input.baseName + L".txt")) return false;
  if (!input.detailCoordinates) return true;
  return AllDefects(current, points, region).Write(input.baseName + L".xy") &&
         AdditionalDefects(current, Fitting(input.previous, size), points, region)
             .Write(input.baseName + L".add");
} catch (const std::bad_alloc&) {
  return false;
}

}  // namespace fpdcalib
