// The fast filter against the naive one, bit for bit.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "naive_odml.h"
#include "restoration/odml/guided_filter.h"
#include "restoration/odml/odml_module.h"
#include "restoration/odml/settings.h"
#include "support/fake_system.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

// Runs a first pass from pixels to a residual and a second from that residual to the next, with
// and without the dual setting. Equality is exact, so a change in the order of floating-point
// operations can already fail it.
TEST(OdMlAgainstNaive, ResidualsAreEqualToTheLastBit) {
  const struct {
    const char* name;
    Size size;
    int hRadius;
    int vRadius;
  } cases[] = {
      {"vertical, reaching the margin", {9, 11}, 0, 5},
      {"horizontal, reaching the margin", {11, 9}, 5, 0},
      {"both ways, reaching the margins", {13, 6}, 3, 3},
      {"strips, the last one a single column", {1025, 5}, 2, 1},
      {"too many pixels for D in a double", {50, 80}, 12, 40},
  };
  for (const auto& c : cases) {
    for (const bool dual : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << ", dual " << dual);
      const Frame frame = RandomFrame(c.size, 60000, 65535);
      const NaiveOdMl naive(c.size, {.IsDual = dual});
      const odml::CMirror mirror(c.size, dual);
      // The naive filter is given the eps stored in the pass, not the literal, so both work with
      // the same number.
      const auto pass = odml::FilterPass::OfRadii(c.hRadius, c.vRadius, 900'000);

      Plane residual(c.size);
      odml::RunOdMlFilterPass(mirror, pass, frame, residual);
      EXPECT_EQ(residual, naive.Residual(frame, c.hRadius, c.vRadius, pass.eps));

      // Has to be computed before the next call, which overwrites the residual in place.
      const Plane expected = naive.Residual(residual, c.hRadius, c.vRadius, pass.eps);
      odml::RunOdMlResidualFilterPass(mirror, pass, residual);
      EXPECT_EQ(residual, expected);
    }
  }
}

/// Small windows, so that small frames have an inside as well as edges.
OdMlParams RandomParams(Random& random) {
  const auto byte = [&](int low, int high) {
    return static_cast<uint8_t>(random.Between(low, high));
  };
  // True with a chance of one in n.
  const auto oneIn = [&](int n) { return random.Between(1, n) == 1; };
  // Powers of two from 1 to 2^24, so that weak and strong smoothing come up equally often.
  const auto eps = [&] { return 1 << random.Between(0, 24); };

  // Braced initialisers are evaluated from left to right, so the draws keep their order and a seed
  // always gives the same settings. Adding or moving a draw changes the settings of every seed.
  OdMlParams p{
      .EnableP = !oneIn(5), .EnableW = !oneIn(3), .IsFirstP = oneIn(2), .IsDual = oneIn(2)};
  for (int i = 0; i < 4; ++i) {
    // Either 0 or one of 1000, 1100, 1200 and 1300, the same values that RandomScene paints as
    // flat blocks. Keep the two in step, or the saturation handling is hardly ever reached.
    p.Pro[i] = oneIn(6) ? 0 : 1000 + 100 * random.Between(0, 3);
    p.PA[i] = oneIn(2) ? 0 : byte(1, 3);
    p.PB[i] = byte(0, 3);
    p.PK[i] = eps();
    p.PF[i] = byte(2, 9);
    // Between half of PF and PF itself; for PF = 9 that is 4 to 9.
    p.PG[i] = byte(p.PF[i] / 2, p.PF[i]);
    p.PT[i] = random.Between(-1, 6);
  }
  for (uint8_t* field : {&p.ProX, &p.ProY, &p.PPA, &p.PPB, &p.WP}) *field = byte(0, 4);
  for (uint8_t* field : {&p.WB, &p.WC, &p.WPB, &p.WPC, &p.WPD}) *field = byte(1, 5);
  for (uint8_t* field : {&p.WA, &p.WPA, &p.WPF, &p.WPG}) *field = oneIn(2) ? 0 : byte(1, 2);
  for (int32_t* field : {&p.WK, &p.WL, &p.WPK}) *field = eps();
  p.PP = oneIn(4);
  p.PS = oneIn(8) ? 31 : byte(3, 8);
  p.WPT = random.Between(-2, 2);
  return p;
}

/// Noise near black, grey or white, with pieces of lines and flat blocks of the saturation values.
Frame RandomScene(Size size, Random& random) {
  const int levels[] = {5, 1000, 1100, 65530};
  const int level = levels[random.Between(0, 3)];
  // Held as int because the noise and the offsets leave the pixel range: 5 - 9 is -4 and 65530 + 9
  // is 65539. The clamp at the end brings the values back.
  Image<int> scene = MakeImage<int>(size, [&](int, int) { return level + random.Between(-9, 9); });
  const auto area = [&](int maxWidth, int maxHeight) {
    // Starting left of or above the scene lets shapes touch its edges; the part outside is cut
    // off. Corners are inclusive, so a maximum width of 7 paints up to 8 columns.
    const int x = random.Between(-4, size.width - 1);
    const int y = random.Between(-1, size.height - 1);
    const Rect rect{x, y, x + random.Between(0, maxWidth), y + random.Between(0, maxHeight)};
    return scene.View().Sub(Intersect(rect, scene.Bounds()));
  };
  for (int i = 0; i < 6; ++i) {
    const ImageView<int> line = area(2 * size.width, 1);
    const int offset = random.Between(-90, 90);
    for (int y = 0; y < line.Height(); ++y) {
      for (int& pixel : line.Row(y)) pixel += offset;
    }
    FillPixels(area(7, 5), 1000 + 100 * random.Between(0, 3));
  }
  return MakeImage(size, [&](int y, int x) { return std::clamp(scene(y, x), 0, 65535); });
}

std::optional<Frame> FilterNaively(const Frame& frame, const OdMlParams& params, bool finish) {
  try {
    return NaiveOdMl(frame.GetSize(), odml::SetOdMlParameters(params)).Process(frame, finish);
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

TEST(OdMlAgainstNaive, RandomSettingsGiveTheSamePixelsOrAreRefusedForTheirReach) {
  int filtered = 0;
  int refused = 0;
  for (uint32_t seed = 1; seed <= 500; ++seed) {
    // The seed alone reproduces a failing round, since settings, frame size and scenes are all
    // drawn from it.
    SCOPED_TRACE(seed);
    Random random(seed);
    FakeSystem system;
    // Even seeds run with vector code and odd ones without, and both have to match the naive
    // result.
    system.vectorCode = seed % 2 == 0;
    system.threadsLeft = seed % 25 == 0 ? random.Between(1, 80) : 0;  // Threads are slow to start.
    const Size size{random.Between(4, 80), random.Between(1, 24)};
    const OdMlParams params = RandomParams(random);
    const bool ready = SetUpOdMlModule(size, params) == OdMlSetUpResult::Ready;
    ++(ready ? filtered : refused);

    // The second frame would show whatever the first leaves behind.
    for (const bool finish : {true, seed % 3 == 0}) {
      Frame frame = RandomScene(size, random);
      const std::optional<Frame> expected = FilterNaively(frame, params, finish);
      // The module must refuse exactly those settings for which the naive filter runs out of
      // range.
      ASSERT_EQ(ready, expected.has_value());
      const Frame input = frame;
      ProcessOdMlFrame(frame, finish);
      // After a refusal the call must leave the frame as it was, so the input is the expected
      // result.
      ASSERT_EQ(frame, expected.value_or(input));
    }
  }
  FreeOdMlModule();
  // Out of 500 seeds, enough must fall on each side; otherwise a change to the random settings
  // could quietly empty one half of the test.
  EXPECT_GT(filtered, 300);
  EXPECT_GT(refused, 50);
}

}  // namespace
}  // namespace fpdcalib::test
