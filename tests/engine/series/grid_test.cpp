/*
 * Drives a grid template series from preparation to its end and checks the output, the template
 * file and the log. The frame pushed last becomes the template, stored as bare pixels with no
 * header. A failed write leaves both the series and the old file as they were, so generation can
 * simply be repeated.
 */
#include "engine/series/series_detector.h"
#include "support/fake_system.h"

namespace fpdcalib::test {
namespace {

constexpr Size kSize{6, 4};

std::string RawBytes(const Frame& frame) {
  return {reinterpret_cast<const char*>(frame.Data()), frame.Bytes().size()};
}

TEST(GridSeries, WritesTheLastFrameCorrectedButNotClipped) {
  SeriesDetector detector(72, kSize);
  WriteGainTemplate(detector.Path(L"gain_6x4.gn"), {{Frame(kSize, 1100), 2100}});
  ASSERT_EQ(detector.Prepare(CorrectOption::DetectorPreOffset | CorrectOption::Gain),
            ResultCode::Ok);
  ASSERT_EQ(detector->PrepareGridTemplate(), ResultCode::Ok);
  detector.PushFlat(500);
  // Gain doubles the distance from 100: (10100 - 100) * (2100 - 100) / (1100 - 100) + 100 = 20100
  // for the first pixel.
  const Frame expected = MakeImage(kSize, [](int y, int x) { return 20100 + 2 * (y * 6 + x); });
  EXPECT_EQ(detector.Push(detector.Ramp(10100)).value().pixels, PixelsOf({expected}));
  ASSERT_EQ(detector->GenerateGridTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Read(L"grid"), RawBytes(expected));
  EXPECT_TRUE(detector.Logged("[info] Prepared for generation of grid template."));
  EXPECT_TRUE(detector.Logged("[info] Generated grid template."));

  // Once the template is written, the series refuses frames until EndGeneration. After that the
  // gain would again give 20100, but the output is clipped to 15500.
  EXPECT_EQ(detector.PushFlat(10100).value().result, 0);
  detector->EndGeneration();
  EXPECT_EQ(detector.PushFlat(10100).value().pixels[0], 15500);
  EXPECT_EQ(detector->GenerateGridTemplate(), ResultCode::WrongState);
}

TEST(GridSeries, StaysOpenAndKeepsTheOldFileWhenItCannotWrite) {
  SeriesDetector detector(72, kSize);
  detector.Write(L"grid", "old");
  ASSERT_EQ(detector->PrepareGridTemplate(), ResultCode::Ok);
  {
    FakeSystem system;
    system.FillDisk();
    EXPECT_EQ(detector->GenerateGridTemplate(), ResultCode::InternalError);
  }
  EXPECT_TRUE(detector.Logged("[alarm] Failed to generate grid template...(3001)"));
  EXPECT_EQ(detector.Read(L"grid"), "old");
  detector.Push(detector.Ramp(300));
  ASSERT_EQ(detector->GenerateGridTemplate(), ResultCode::Ok);
  EXPECT_EQ(detector.Read(L"grid"), RawBytes(detector.Ramp(300)));
}

}  // namespace
}  // namespace fpdcalib::test
