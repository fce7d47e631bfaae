#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "config/templates/defect_template_file.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using Flags = std::vector<uint8_t>;

struct Analysis {
  Map map;
  Flags rows, columns, lowerColumns;
  int64_t count = 0;

  bool operator==(const Analysis&) const = default;
};

Analysis Analyzed(const Map& map, int percent, bool halves) {
  const Flags staleRows(map.Height(), kMarked);
  const Flags staleColumns(map.Width(), kMarked);
  CDefectTemplateFile file;
  EXPECT_EQ(file.Init(map, staleRows, staleColumns, halves ? staleColumns : Flags()),
            ResultCode::Ok);
  file.SetLineThreshold(percent);
  file.AnalyzeLineDefects();
  const auto copy = [](std::span<const uint8_t> flags) {
    return Flags(flags.begin(), flags.end());
  };
  return {Map(file.PixelMap()), copy(file.RowFlags()), copy(file.ColFlags()),
          copy(file.LowerColFlags()), file.GetDefectCount()};
}

int64_t CountMarks(ConstMapView map) {
  int64_t count = 0;
  for (int y = 0; y < map.Height(); ++y) count += map.Width() - std::ranges::count(map.Row(y), 0);
  return count;
}

/// Judges every line anew in each round, until a round adds no mark.
Analysis NaivelyAnalyzed(const Map& map, int percent, bool halves) {
  const int w = map.Width();
  const int h = map.Height();
  const int split = halves ? h / 2 : h;
  Analysis result{map, Flags(h), Flags(w), Flags(halves ? w : 0), -1};
  while (result.count < CountMarks(result.map)) {
    const Map before = result.map;
    result.count = CountMarks(before);
    const auto judge = [&](const Rect& line, int length) -> uint8_t {
      const auto limit = static_cast<int>(length * (percent / 100.0F));
      if (CountMarks(before.View().Sub(line)) <= limit) return 0;
      FillPixels(result.map.View().Sub(line), kMarked);
      return kMarked;
    };
    for (int y = 0; y < h; ++y) result.rows[y] = judge({0, y, w - 1, y}, w);
    for (int x = 0; x < w; ++x) {
      result.columns[x] = judge({x, 0, x, split - 1}, split);
      if (halves) result.lowerColumns[x] = judge({x, split, x, h - 1}, split);
    }
  }
  return result;
}

TEST(LineAnalysis, ALineNeedsMoreThanTheDefaultFivePercent) {
  Map map({1000, 40});
  FillPixels(map.View().Sub({0, 3, 49, 3}), kMarked);
  EXPECT_EQ(Analyzed(map, 0, false).count, 50);
  map(3, 999) = 1;
  const Analysis analysis = Analyzed(map, 0, false);
  EXPECT_EQ(analysis.count, 1000);
  EXPECT_EQ(analysis.rows[3], kMarked);
  EXPECT_EQ(analysis.map(3, 999), kMarked);
}

TEST(LineAnalysis, AFilledRowCanTipAColumnHalf) {
  Map map({10, 20});
  FillPixels(map.View().Sub({0, 12, 2, 12}), kMarked);
  FillPixels(map.View().Sub({7, 18, 7, 19}), kMarked);
  const Analysis analysis = Analyzed(map, 20, true);
  EXPECT_EQ(analysis.columns, Flags(10));
  EXPECT_EQ(analysis.lowerColumns, (Flags{0, 0, 0, 0, 0, 0, 0, kMarked, 0, 0}));
  EXPECT_EQ(analysis.count, 10 + 9);
}

TEST(LineAnalysis, EqualsJudgingEveryLineInEveryRound) {
  Random random;
  for (int i = 0; i < 1000; ++i) {
    const int percent = random.Between(1, 110);
    const int density = percent * random.Between(0, 100) / 100;
    const Map map = MakeImage<uint8_t>(
        {random.Between(1, 20), random.Between(1, 20)},
        [&](int, int) { return random.Between(0, 99) < density ? random.Between(1, 255) : 0; });
    const bool halves = i % 2 != 0;
    ASSERT_TRUE(Analyzed(map, percent, halves) == NaivelyAnalyzed(map, percent, halves)) << i;
  }
}

}  // namespace
}  // namespace fpdcalib::test
