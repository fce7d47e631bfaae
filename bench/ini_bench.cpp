// Initialize with a large "calib.ini" or "gr.ini": the file is read once and its names are found in
// constant time, so a file four times as large takes about four times as long. The aim is well
// under half a second for 1 MB.
#include <optional>
#include <string>

#include "platform/file.h"
#include "support/detector.h"
#include "support/yardstick.h"

namespace fpdcalib::bench {
namespace {

constexpr size_t kMegabyte = size_t{1} << 20;
constexpr uint32_t kProduct = 119;

/// One section of distinct keys, or distinct sections of one key each, until `bytes` are reached.
std::string LargeIni(size_t bytes, bool sections) {
  std::string text = "[else]\r\n";
  for (int index = 0; text.size() < bytes; ++index) {
    const std::string name = std::to_string(index);
    text += sections ? "[Section" + name + "]\r\nKey=1\r\n" : "Cfg_Key" + name + "=1\r\n";
  }
  return text;
}

/// Ratio of Initialize to reading the file whole. Each run has an object of its own, as a second
/// Initialize would use what the first has read.
void Initialize(benchmark::State& state, const wchar_t* name, bool sections) {
  const std::string text = LargeIni(state.range(0) * kMegabyte, sections);
  std::optional<test::Detector> detector;
  const auto prepare = [&] {
    detector.reset();
    detector.emplace(kProduct, Size{64, 64});
    detector->folder.Write(L"calib.ini", "[else]");
    detector->folder.Write(name, text);
  };
  prepare();
  const std::wstring path = detector->folder.Path(name);
  const double readMs =
      MedianMilliseconds(5, [&] { benchmark::DoNotOptimize(ReadWholeFile(path)); });
  Measure(state, "file_reads", readMs, prepare, [&] {
    if (detector->Initialize(std::nullopt) != ResultCode::Ok) state.SkipWithError("failed");
  });
}

void CalibIniKeys(benchmark::State& state) { Initialize(state, L"calib.ini", false); }
void CalibIniSections(benchmark::State& state) { Initialize(state, L"calib.ini", true); }
void GrIniKeys(benchmark::State& state) { Initialize(state, L"gr.ini", false); }

BENCHMARK(CalibIniKeys)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CalibIniSections)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GrIniKeys)->Arg(1)->Arg(4)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fpdcalib::bench
