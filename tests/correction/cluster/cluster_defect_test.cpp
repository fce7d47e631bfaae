/*
 * Checks the two cluster correctors, CBasicClusterDefect as method 1 and CClusterDefect as method
 * 2, on synthetic frames. Most go through Repair, which loads a defect map into the chosen
 * corrector and returns the corrected frame. Tests damage a frame whose true content is known and
 * tell from the result whether a cluster was averaged, filled from a similar patch or left alone.
 * Others plant copies of the defect's surroundings to see which one the search picks, or compare
 * with stored checksums and between vector and scalar code. The last ones drive the correctors
 * through CDefectCorrector and check how a map of another size is handled.
 */
#include "correction/cluster/cluster_defect.h"

#include <gmock/gmock.h>

#include <climits>

#include "correction/cluster/basic_cluster_defect.h"
#include "correction/repair/defect_corrector.h"
#include "support/fake_system.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using cluster::Around;
using cluster::Point;
using cluster::SearchRadii;
using ::testing::Each;

/// The configuration keys.
struct Keys {
  // 1 selects the basic corrector. From 2 on, the value less 2 is the set of option bits for the
  // full one, which is why the tests write sums such as 2 + 0x10.
  int method = 1;
  // -1 asks for the default of this and the following keys. Method 1 takes no size limits, so
  // Repair passes minSize and maxSize to method 2 only.
  int wndRadius = -1;
  int rangeRadius = -1;
  int minSize = -1;
  int maxSize = -1;
};

/// Repairs a copy of the frame first, so that anything left over from a frame would show.
Frame Repair(Frame frame, const Map& map, const Keys& keys) {
  Frame earlier = frame;
  CBasicClusterDefect basic(frame.GetSize());
  CClusterDefect full;
  EXPECT_TRUE(keys.method == 1 ? basic.LoadDefectMap(map)
                               : full.Init(map, keys.method - 2, keys.wndRadius, keys.rangeRadius));
  for (Frame* image : {&earlier, &frame}) {
    if (keys.method == 1) {
      basic.Correct(*image, keys.wndRadius, keys.rangeRadius);
    } else {
      full.Correct(*image, keys.minSize, keys.maxSize);
    }
  }
  return frame;
}

template <class T>
Image<T> Paint(Image<T> image, const std::vector<Rect>& areas, int value) {
  // Rectangles include their far edges, so {3, 0, 4, 0} covers two pixels.
  for (const Rect& area : areas) FillPixels(image.View().Sub(area), static_cast<T>(value));
  return image;
}

Map Defects(Size size, const std::vector<Rect>& areas) { return Paint(Map(size), areas, kMarked); }

TEST(ClusterRepair, SmallClustersTakeTheMirroredStarMean) {
  const Size size{7, 7};
  // The square keeps the rows above and below a pixel from cancelling out, so a wrong mask or
  // mirror row shows in the mean. Results are truncated: 17400 / 16 + 3 = 1090.5 becomes 1090.
  const Frame frame = MakeImage(size, [](int y, int x) { return 100 * y * y + x; });
  for (const int method : {1, 2}) {
    // Rows 1 to 5 hold 3, 3, 4, 3 and 3 pixels of the mask: 17400 / 16 + 3.
    EXPECT_EQ(Repair(frame, Defects(size, {Around({3, 3})}), {method})(3, 3), 1090);
    // (4 x 402 + 2 x 400 + 4 x 101 + 2 x 100 + 2 x 1 + 2 x 2) / 16.
    EXPECT_EQ(Repair(frame, Defects(size, {Around({0, 0})}), {method})(0, 0), 188);
  }
  // Pixel (0, 3) has become 3045 / 15 = 203, which at the edge only method 2 uses for (0, 4).
  const Map pair = Defects(size, {{3, 0, 4, 0}});
  // The rows two away give 2 x (402 + 404 + 406), those next to it 2 x (103 + 104 + 105), and its
  // own row 2 + 5 + 6. That makes 3061 over 15 good pixels, or 204.
  EXPECT_EQ(Repair(frame, pair, {1})(0, 4), 3061 / 15);
  // Here the filled left neighbour counts as a sixteenth pixel with 202, and 3263 / 16 is
  // truncated to 203, so the two methods can be told apart.
  EXPECT_EQ(Repair(frame, pair, {2})(0, 4), (3061 + 202) / 16);
}

// No mean can restore a pattern, and a patch search restores it exactly.
TEST(ClusterRepair, SizeAndShapeSelectTheFill) {
  enum Outcome { Mean, Patch, Untouched };
  // By default up to 4 pixels are averaged, 5 to 40 are filled from a patch, and larger clusters
  // only if they are long, as 30 x 3 and 200 x 30 are. A small cluster closer to the edge than the
  // range falls back to the mean: column 9 is too near for the default 10, but not for a range of
  // 9.
  const struct {
    const char* name;
    std::vector<Rect> areas;
    Keys keys;
    Outcome outcome;
  } cases[] = {
      {"4 pixels", {{20, 20, 23, 20}}, {1}, Mean},
      {"5 pixels", {{20, 20, 24, 20}}, {1}, Patch},
      {"5 pixels at the range from the edge", {{10, 10, 14, 10}}, {2}, Patch},
      {"5 pixels nearer the edge", {{9, 20, 13, 20}}, {2}, Mean},
      {"the same with a smaller range", {{9, 20, 13, 20}}, {1, -1, 9}, Patch},
      {"a window radius alone", {{20, 20, 24, 20}}, {1, 2, -1}, Patch},
      {"40 pixels", {{20, 20, 27, 24}}, {1}, Patch},
      {"41 pixels", {{20, 20, 27, 24}, Around({25, 20})}, {1}, Untouched},
      {"41 pixels, filling compact ones", {{20, 20, 27, 24}, Around({25, 20})}, {2 + 0x10}, Patch},
      {"29 x 3", {{20, 20, 48, 22}}, {2}, Untouched},
      {"30 x 3", {{20, 20, 49, 22}}, {2}, Patch},
      {"199 x 30", {{0, 34, 198, 34}, {198, 5, 198, 34}}, {1}, Untouched},
      {"200 x 30", {{0, 34, 199, 34}, {199, 5, 199, 34}}, {1}, Patch},
      {"a column at the edge", {{209, 0, 209, 44}}, {1}, Patch},
      {"below minSize", {{20, 20, 24, 20}}, {2, -1, -1, 6}, Mean},
      {"above maxSize", {{20, 20, 24, 20}}, {2, -1, -1, -1, 4}, Untouched},
      {"buckets", {{20, 20, 24, 20}}, {2 + 0x20}, Mean},
      {"bucket patches", {{20, 20, 24, 20}}, {2 + 0xC0, -1, -1, 5}, Patch},
      {"bucket patches below minSize", {{20, 20, 24, 20}}, {2 + 0xC0, -1, -1, 6}, Mean},
  };
  const Size size{210, 45};
  // With a period of 4 pixels, exact copies of each window lie 4 and 8 pixels away, within the
  // default range of 10.
  const Frame tile = RandomFrame({4, 4}, 1000, 2000);
  const Frame truth = MakeImage(size, [&](int y, int x) { return tile(y % 4, x % 4); });
  for (const auto& c : cases) {
    const Frame damaged = Paint(truth, c.areas, 60000);
    const Frame repaired = Repair(damaged, Defects(size, c.areas), c.keys);
    // Two comparisons tell three outcomes apart, because a mean equals neither the truth nor the
    // damaged frame.
    EXPECT_EQ(repaired == truth, c.outcome == Patch) << c.name;
    EXPECT_EQ(repaired == damaged, c.outcome == Untouched) << c.name;
  }
}

TEST(ClusterRepair, FlatFramesStayFlatWhereTheSearchHasNothingToGoBy) {
  const struct {
    const char* name;
    std::vector<Rect> areas;
    Keys keys;
  } cases[] = {
      {"a plus that covers every candidate", {{18, 25, 32, 25}, {25, 18, 25, 32}}, {1}},
      {"a blob on a bad top row", {{0, 0, 79, 0}, {0, 1, 9, 4}}, {1}},
      {"a blob on a bad top row", {{0, 0, 79, 0}, {0, 1, 9, 4}}, {2}},
      {"a dead band along the top", {{0, 0, 79, 5}}, {1}},
      {"dead bands that meet in the first corner", {{0, 0, 79, 5}, {0, 0, 5, 49}}, {2 + 0x10, 2}},
      {"no good pixel to compare", {{20, 20, 26, 26}}, {2 + 0xA0}},
      {"a range within the window", {{0, 20, 79, 20}}, {1, 3, 2}},
  };
  const Size size{80, 50};
  const Frame flat(size, 1000);
  for (const auto& c : cases) {
    // An odd but good pixel in the corner of the frame and in that of a search region.
    const Frame truth = Paint(flat, {Around({0, 0}), Around({14, 14})}, 7);
    const Map map = Defects(size, c.areas);
    // The defects are painted last, so they also cover the odd pixels they overlap. For a defect
    // at (25, 25) the search region starts at 25 - 10 - 1 = 14, and a fill that fell back to the
    // first pixel it sees would bring in a 7.
    const Frame repaired = Repair(Paint(truth, c.areas, 60000), map, c.keys);
    EXPECT_EQ(repaired, Paint(truth, c.areas, 1000)) << c.name << ", method " << c.keys.method;
  }
}

TEST(ClusterRepair, WithoutAUsablePixelMethodOneWritesZeroAndMethodTwoNothing) {
  const Frame frame({2, 2}, 500);
  const Map map({2, 2}, kMarked);
  EXPECT_THAT(Repair(frame, map, {1}).Pixels(), Each(0));
  EXPECT_EQ(Repair(frame, map, {2}), frame);
}

/// A copy of the window around the defect, scaled and shifted, with `source` at its centre.
struct Lookalike {
  Point centre;
  int scale;
  int shift;
  // Marks the winner: the repaired pixel takes this value if the search settles on this copy.
  uint16_t source;
};

/// The patch fill of the centre of a random frame, in which the candidates run from (1, 1) to
/// (19, 19).
int FillFrom(const std::vector<Lookalike>& lookalikes, int optionBits, uint32_t seed = 1) {
  const Rect window = Around({10, 10}, 1);
  Frame frame = RandomFrame({21, 21}, 1000, 9000, seed);
  for (const Lookalike& copy : lookalikes) {
    const Frame pixels = MakeImage({3, 3}, [&](int y, int x) {
      // With pixels up to 9000, a scale of 3 gives at most 27000 and still fits into 16 bits. The
      // copies must not overlap the window, since later ones are read from it again.
      return frame(window.top + y, window.left + x) * copy.scale + copy.shift;
    });
    CopyPixels(pixels.View(), frame.View().Sub(Around(copy.centre, 1)));
    frame(copy.centre.y, copy.centre.x) = copy.source;
  }
  const Map map = Defects(frame.GetSize(), {Around({10, 10})});
  // With both size limits at 0 and bit 0x10 set, even a single pixel goes to the patch search,
  // where the defaults would average it.
  return Repair(frame, map, {2 + (optionBits | 0x10), -1, -1, 0, 0})(10, 10);
}

TEST(ClusterPatchSearch, OptionBitsChangeTheWinner) {
  // The default winner copies the window exactly in all rows but the last, so the second copy can
  // win only if the bits skip the first one or change how matches are ranked. A shift of 9 on
  // pixels of at least 1000 is below 1 %.
  const struct {
    int bits;
    Lookalike byDefault;
    Lookalike withBits;
  } cases[] = {
      {0x001, {{2, 3}, 1, 0, 11}, {{5, 15}, 1, 1, 22}},
      {0x002, {{3, 3}, 1, 0, 11}, {{6, 19}, 1, 1, 22}},
      {0x200, {{1, 2}, 1, 0, 11}, {{2, 8}, 1, 1, 22}},
      {0x400, {{1, 1}, 1, 0, 11}, {{19, 18}, 1, 1, 22}},
      {0x201, {{3, 1}, 1, 0, 11}, {{3, 6}, 1, 1, 22}},   // Skipped rows are not numbered.
      {0x100, {{3, 3}, 1, 0, 11}, {{15, 3}, 1, 9, 22}},  // The last one within 1 %.
      {0x100, {{3, 3}, 1, 0, 11}, {{3, 17}, 1, 0, 22}},  // By default the first among equals.
      {0x104, {{15, 3}, 1, 5, 11}, {{3, 3}, 3, 0, 22}},  // The angle ignores brightness.
  };
  // Both code paths have to pick the same winner, also among equals, where the order of the
  // comparison decides.
  for (const bool vectorCode : {false, true}) {
    FakeSystem system;
    system.vectorCode = vectorCode;
    for (const auto& c : cases) {
      EXPECT_EQ(FillFrom({c.byDefault, c.withBits}, 0), 11) << c.bits;
      EXPECT_EQ(FillFrom({c.byDefault, c.withBits}, c.bits), 22) << c.bits;
    }
    // Nothing is within 1 %, so the differences decide.
    EXPECT_EQ(FillFrom({{{3, 3}, 1, 100, 11}, {{15, 3}, 1, 110, 22}}, 0x100), 11);
  }
}

TEST(ClusterPatchSearch, TheAngleFindsAPerfectMatchHoweverItsCosineRounds) {
  // How the cosine of two equal windows rounds depends on their pixels, so several seeds are
  // needed to meet values that miss 1 slightly.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    EXPECT_EQ(FillFrom({{{3, 3}, 1, 0, 11}}, 0x04, seed), 11) << seed;
  }
}

TEST(ClusterPatchSearch, RadiiHaveDefaultsAndLimits) {
  const auto resolve = [](SearchRadii configured, Size size) {
    const SearchRadii radii = cluster::ResolveRadii(configured, size);
    return std::pair(radii.window, radii.range);
  };
  // -1 selects the defaults 1 and 10. Other values below 1 are raised to 1, a window ends at 9,
  // and the range stays just under half the shorter side, which is 14 for 30.
  EXPECT_EQ(resolve({-1, -1}, {99, 99}), std::pair(1, 10));
  EXPECT_EQ(resolve({0, -2}, {99, 99}), std::pair(1, 1));
  EXPECT_EQ(resolve({12, INT_MAX}, {99, 30}), std::pair(9, 14));

  // Those of bucket mode grow with the frame.
  const Frame frame = RandomFrame({2048, 2048}, 1000, 9000);
  const Map map = Defects(frame.GetSize(), {{100, 100, 199, 100}});
  EXPECT_TRUE(Repair(frame, map, {2 + 0xA0}) == Repair(frame, map, {2 + 0xA0, 2, 16}));
}

TEST(ClusterPatchSearch, AWideRangeIsCutOnlyWhereTheDefectsAreTooManyForIt) {
  // The only perfect match lies 240 pixels to the right of the defect.
  const Rect window = Around({250, 250}, 1);
  Frame frame = RandomFrame({501, 501}, 1000, 9000);
  // The copy has to be made before its centre is overwritten with the 11 that identifies it.
  CopyPixels(frame.View().Sub(window), frame.View().Sub(Around({250, 490}, 1)));
  frame(250, 490) = 11;
  // INT_MAX is limited by the frame to about half of 501, which still reaches the 240 columns to
  // the copy. The zeros put the line above maxSize, where its slender 1 x 10 shape still gets it
  // filled.
  const Keys keys{2, -1, INT_MAX, 0, 0};
  const Rect line{250, 250, 250, 259};
  EXPECT_EQ(Repair(frame, Defects(frame.GetSize(), {line}), keys)(250, 250), 11);
  // The block is compact and costs no time, but its 10,000 pixels cut the range to 166.
  EXPECT_NE(Repair(frame, Defects(frame.GetSize(), {line, {0, 0, 99, 99}}), keys)(250, 250), 11);
  // A million defects at the largest window bring a range of 1535 down to 50.
  EXPECT_EQ(cluster::AffordableRange({9, 1535}, 1'000'000), 50);
}

Map RandomDefects(Size size, int percent, Random& random) {
  // The draws run from 0 to 99, so 0 percent marks no pixel and 100 percent marks all of them.
  return MakeImage<uint8_t>(size, [&](int, int) { return random.Between(0, 99) < percent; });
}

// The checksums come from a separate, direct implementation of the algorithms. They hold the order
// of the fills, on which the values depend wherever defects are close to each other.
TEST(ClusterRepair, MatchesTheReferenceOnACrowdedFrame) {
  const std::pair<Keys, uint32_t> cases[] = {
      {{1}, 0xA8F5FE1E},
      {{1, 2, 7}, 0x0DBD4376},
      {{2}, 0x8BF7358C},
      {{2 + 0x18, 2, 8, 3, 12}, 0xE26618EA},
      {{2 + 0x14}, 0x22E33C1A},
      {{2 + 0x110}, 0xDADEC595},
      {{2 + 0x20, -1, -1, 6}, 0x5451B761},
      {{2 + 0xA0}, 0xF6CD0CE6},
      {{2 + 0x1E0, -1, -1, 3}, 0x10964E38},
      {{2 + 0x203, 2, 6}, 0x893F14D9},
      {{2 + 0x401, 3, -1, 2, 30}, 0xFB177141},
      {{2 + 0xE4, -1, 4}, 0x7E86A323},
  };
  Random random;
  // Values within 1000 to 1030 bring many near-equal candidates, so ties and order matter. The
  // checksums are bound to this seed, size and defect share, and changing one of them invalidates
  // the table.
  const Frame frame = RandomFrame({90, 70}, 1000, 1030);
  const Map map = Paint(RandomDefects(frame.GetSize(), 35, random), {{0, 9, 89, 9}}, kMarked);
  for (const auto& [keys, expected] : cases) {
    const Frame repaired = Repair(frame, map, keys);
    uint32_t checksum = 0;
    // Multiplying before adding makes the sum depend on position: pixels 1, 2 give 33 and 2, 1
    // give 63. Unsigned overflow wraps by definition.
    for (const uint16_t pixel : repaired.Pixels()) checksum = 31 * checksum + pixel;
    EXPECT_EQ(checksum, expected) << "method " << keys.method;
  }
}

TEST(ClusterRepair, AnySettingsChangeOnlyDefectsAndAgreeWithTheScalarSearch) {
  FakeSystem system;
  Random random;
  const auto pick = [&](const std::vector<int>& values) {
    return values[random.Between(0, static_cast<int>(values.size()) - 1)];
  };
  const std::vector<int> sides = {1, 2, 3, 4, 5, 11, 24, 45};
  const std::vector<int> numbers = {INT_MIN, -2, -1, -1, 0, 1, 2, 5, 9, 12, INT_MAX};
  for (int run = 0; run < 600; ++run) {
    const Size size{pick(sides), pick(sides)};
    // The upper bounds give a black frame, one full of ties and one over the whole 16-bit range.
    const Frame frame = RandomFrame(size, 0, pick({0, 3, 65535}), run);
    const Map map = RandomDefects(size, pick({0, 10, 40, 95, 100}), random);
    // Clearing 0x60 keeps the last choice out of the bucket modes, so the other patch options get
    // their share of the runs. Braces evaluate their elements from left to right, which fixes the
    // sequence of draws; function arguments would not.
    const Keys keys{pick({1, 2, random.Between(2, 0x801), 2 + (random.Between(0, 0x7FF) & ~0x60)}),
                    pick(numbers), pick(numbers), pick(numbers), pick(numbers)};
    system.vectorCode = true;
    const Frame repaired = Repair(frame, map, keys);
    system.vectorCode = false;
    ASSERT_EQ(Repair(frame, map, keys), repaired) << "run " << run;
    const Frame goodPixels = MakeImage(
        size, [&](int y, int x) { return map(y, x) != 0 ? frame(y, x) : repaired(y, x); });
    // The original was put in at the defects, so a difference can only come from a good pixel that
    // was changed.
    ASSERT_EQ(goodPixels, frame) << "run " << run;
  }
}

// The defect step hands the radii to both correctors, and the size classes to that of method 2.
TEST(ClusterRepair, TheDefectStepHandsEachCorrectorItsKeys) {
  // A patch search restores the pattern exactly, unless its keys keep it from every copy.
  enum Outcome { Approximate, Exact, Untouched };
  // A range of 3 misses the nearest copy, which is 4 pixels away, and so turns Exact into
  // Approximate. That shows the radius arrived. The first row sets clusterMinSize for method 1,
  // where it must have no effect, while the same value makes a pair medium for method 2.
  const struct {
    const char* name;
    Rect defects;
    DefectSettings settings;
    Outcome outcome;
  } cases[] = {
      {"method 1, a pair",
       {10, 16, 11, 16},
       {.margins = {}, .method = 1, .clusterMinSize = 2},
       Approximate},
      {"method 1, five", {10, 16, 14, 16}, {.margins = {}, .method = 1}, Exact},
      {"method 1, five in a short range",
       {10, 16, 14, 16},
       {.margins = {}, .method = 1, .clusterRangeRadius = 3},
       Approximate},
      {"method 1, five in a wider window",
       {10, 16, 14, 16},
       {.margins = {}, .method = 1, .clusterWndRadius = 2},
       Exact},
      {"method 2, a pair", {10, 16, 11, 16}, {.margins = {}, .method = 2}, Approximate},
      {"method 2, a medium pair",
       {10, 16, 11, 16},
       {.margins = {}, .method = 2, .clusterMinSize = 2},
       Exact},
      {"method 2, a medium pair in a short range",
       {10, 16, 11, 16},
       {.margins = {}, .method = 2, .clusterRangeRadius = 3, .clusterMinSize = 2},
       Approximate},
      {"method 2, a medium pair in a wider window",
       {10, 16, 11, 16},
       {.margins = {}, .method = 2, .clusterWndRadius = 2, .clusterMinSize = 2},
       Exact},
      {"method 2, a large pair",
       {10, 16, 11, 16},
       {.margins = {}, .method = 2, .clusterMinSize = 2, .clusterMaxSize = 1},
       Untouched},
  };
  const Size size{40, 32};
  const Frame tile = RandomFrame({4, 4}, 1000, 2000);
  const Frame truth = MakeImage(size, [&](int y, int x) { return tile(y % 4, x % 4); });
  for (const auto& c : cases) {
    DefectMaps maps = DefectData(size).Template();
    FillPixels(maps.pixelMap.View().Sub(c.defects), kMarked);
    CDefectCorrector corrector;
    ASSERT_EQ(corrector.Load(maps, c.settings), ResultCode::Ok) << c.name;
    const Frame damaged = Paint(truth, {c.defects}, 60000);
    Frame repaired = damaged;
    // The settings are needed twice, once when the map is loaded and once for the correction
    // itself.
    ASSERT_EQ(corrector.ApplyDefectCalibration(repaired, {}, c.settings), ResultCode::Ok);
    EXPECT_EQ(repaired == truth, c.outcome == Exact) << c.name;
    EXPECT_EQ(repaired == damaged, c.outcome == Untouched) << c.name;
  }
}

TEST(BasicClusterDefect, CropsALargerMapAndKeepsItsDefectsOnASmallerOne) {
  const Frame flat({6, 6}, 100);
  const Rect defect = Around({4, 1});
  CBasicClusterDefect corrector(flat.GetSize());
  // The second area lies in columns 6 to 8, outside the frame of 6 columns, and has to be cut off.
  ASSERT_TRUE(corrector.LoadDefectMap(Defects({9, 7}, {defect, {6, 0, 8, 6}})));
  EXPECT_FALSE(corrector.LoadDefectMap(Map({5, 6})));
  EXPECT_FALSE(corrector.LoadDefectMap(Map({6, 5})));
  Frame frame = Paint(flat, {defect}, 0);
  // The two refused maps, one too narrow and one too low, must not have replaced the first, or the
  // zero would remain.
  corrector.Correct(frame, -1, -1);
  EXPECT_EQ(frame, flat);
}

}  // namespace
}  // namespace fpdcalib::test
