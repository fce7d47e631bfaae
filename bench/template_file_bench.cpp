/*
 * Times the work on template files in frame copies: scrambling a buffer, loading a saved pair of
 * frames, and analysing the lines of a defect map. Each benchmark builds its input before the
 * timing starts, so the cost of random data and of saving is left out.
 */
#include <vector>

#include "config/templates/common_template_file.h"
#include "config/templates/defect_template_file.h"
#include "support/frames.h"
#include "support/temp_folder.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

constexpr Size kSize{kSide, kSide};

/// With the keystream of the frame's length already at hand, as for every frame but the first.
void Scramble(benchmark::State& state) {
  const Frame frame = test::RandomFrame(kSize, 0, 65535);
  const auto scramble = [&] {
    // The callback merely keeps the scrambled bytes observable, so no file output is timed.
    ScrambleBuffer(
        frame.Bytes(), [](std::span<const std::byte> bytes) { benchmark::DoNotOptimize(bytes); },
        BuiltInScrambleKey());
  };
  // Has to run before the measurement: this first call also bears the cost of the keystream, which
  // the later ones find ready.
  state.counters["first_ms"] = Milliseconds(scramble);
  MeasureInFrameCopies(
      state, [] {}, scramble);
}
BENCHMARK(Scramble)->UseManualTime()->Iterations(15);

/// A light and a dark frame from the file cache; the argument is the encoded flag.
void LoadFramePair(benchmark::State& state) {
  const test::TempFolder folder;
  const Frame frame = test::RandomFrame(kSize, 0, 65535);
  CCommonTemplateFile file(kDefectFramesTypeName);
  file.SetEncodedFlag(static_cast<uint16_t>(state.range(0)));
  const auto check = [&](ResultCode result) {
    if (result != ResultCode::Ok) state.SkipWithError("file operation failed");
  };
  check(file.SetData(kSize, {frame.Bytes(), frame.Bytes()}));
  check(file.Save(folder.Path(L"1.dff"), true));
  MeasureInFrameCopies(
      state, [] {}, [&] { check(file.Load(folder.Path(L"1.dff"))); });
}
BENCHMARK(LoadFramePair)->Arg(0)->Arg(1)->UseManualTime()->Iterations(15);

void AnalyzeLineDefects(benchmark::State& state) {
  test::Random random;
  // Rows and columns 0, 500 and so on to 3000 are marked, seven each way, plus about one in a
  // thousand of the other pixels, some 9,400.
  const Map map = test::MakeImage<uint8_t>(kSize, [&](int y, int x) {
    return y % 500 == 0 || x % 500 == 0 || random.Between(0, 999) == 0 ? kMarked : 0;
  });
  const std::vector<uint8_t> flags(kSide);
  CDefectTemplateFile file;
  // Init runs untimed before each analysis, so every run starts from the same map.
  MeasureInFrameCopies(
      state, [&] { benchmark::DoNotOptimize(file.Init(map, flags, flags)); },
      [&] { file.AnalyzeLineDefects(); });
}
BENCHMARK(AnalyzeLineDefects)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace fpdcalib::bench
