// Initialize with a large "calib.ini" or "gr.ini": the file is read once and its names are found in
// constant time, so a file four times as large takes about four times as long. The aim is well
// under half a second for 1 MB. Names crafted to collide under an unkeyed hash take no longer than
// ordinary names of the same length, since the index's hash has a key of the process's own.
#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/crafted_names.h"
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

/// Names of test::kNameLength letters as keys of one section, or as sections of one key each,
/// until `bytes` are reached: crafted to share the slots of the table that holds them, or counted.
std::string EightLetterIni(size_t bytes, bool sections, bool crafted) {
  const std::string_view head = sections ? "[" : "";
  const std::string_view tail = sections ? "]\r\nKey=1\r\n" : "=1\r\n";
  std::string text = "[else]\r\n";
  const size_t count = (bytes - text.size()) / (head.size() + test::kNameLength + tail.size());
  // The index's table ends with the fewest slots, a power of two and at least 32, that hold
  // twice its names.
  const int tableBits = std::bit_width(std::max<size_t>(2 * count, 32) - 1);
  const std::vector<std::string> craftedNames =
      crafted ? test::CraftedNames(count, tableBits) : std::vector<std::string>();
  for (size_t index = 0; index < count; ++index) {
    text += head;
    text += crafted ? craftedNames[index] : test::NumberedName(index);
    text += tail;
  }
  return text;
}

/// Ratio of Initialize to reading the file whole. Each run has an object of its own, as a second
/// Initialize would use what the first has read.
void Initialize(benchmark::State& state, const wchar_t* name, const std::string& text) {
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

size_t Bytes(const benchmark::State& state) { return state.range(0) * kMegabyte; }

void CalibIniKeys(benchmark::State& state) {
  Initialize(state, L"calib.ini", LargeIni(Bytes(state), false));
}
void CalibIniSections(benchmark::State& state) {
  Initialize(state, L"calib.ini", LargeIni(Bytes(state), true));
}
void GrIniKeys(benchmark::State& state) {
  Initialize(state, L"gr.ini", LargeIni(Bytes(state), false));
}
void CalibIniOrdinaryKeys(benchmark::State& state) {
  Initialize(state, L"calib.ini", EightLetterIni(Bytes(state), false, false));
}
void CalibIniCraftedKeys(benchmark::State& state) {
  Initialize(state, L"calib.ini", EightLetterIni(Bytes(state), false, true));
}
void CalibIniOrdinarySections(benchmark::State& state) {
  Initialize(state, L"calib.ini", EightLetterIni(Bytes(state), true, false));
}
void CalibIniCraftedSections(benchmark::State& state) {
  Initialize(state, L"calib.ini", EightLetterIni(Bytes(state), true, true));
}

/// Each row is timed by Measure, five times.
void Timed(benchmark::internal::Benchmark* row) {
  row->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
}

BENCHMARK(CalibIniKeys)->Arg(1)->Arg(4)->Apply(Timed);
BENCHMARK(CalibIniSections)->Arg(1)->Arg(4)->Apply(Timed);
BENCHMARK(GrIniKeys)->Arg(1)->Arg(4)->Apply(Timed);
BENCHMARK(CalibIniOrdinaryKeys)->Arg(1)->Apply(Timed);
BENCHMARK(CalibIniCraftedKeys)->Arg(1)->Apply(Timed);
BENCHMARK(CalibIniOrdinarySections)->Arg(1)->Apply(Timed);
BENCHMARK(CalibIniCraftedSections)->Arg(1)->Apply(Timed);

}  // namespace
}  // namespace fpdcalib::bench
