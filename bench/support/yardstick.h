// Absolute times say little on a shared machine, so every benchmark also reports its time as a
// ratio to a yardstick that is timed in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fpdcalib::bench {

/// Side of the reference frame.
inline constexpr int kSide = 3072;

template <class Work>
double Milliseconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

inline double Median(std::vector<double> times) {
  const auto middle = times.begin() + std::ssize(times) / 2;
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}

template <class Work>
double MedianMilliseconds(int runs, Work&& work) {
  std::vector<double> times(runs);
  for (double& time : times) time = Milliseconds(work);
  return Median(std::move(times));
}

/// Time of one copy of the reference frame.
inline double FrameCopyMilliseconds() {
  const std::vector<uint16_t> source(size_t{kSide} * kSide, 1);
  std::vector<uint16_t> target(source.size());
  return MedianMilliseconds(41, [&] {
    std::memcpy(target.data(), source.data(), source.size() * sizeof(uint16_t));
    benchmark::ClobberMemory();
  });
}

/// Starts a new measurement of PeakMegabytes at the memory now in use.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

/// Highest resident size of the process since ResetPeakMemory.
inline double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word && word != "VmHWM:") continue;
  double kilobytes = 0;
  status >> kilobytes;
  return kilobytes / 1024;
}

/// Runs `step` once per iteration, each time after the untimed `prepare`. Reports its median time
/// ("ms"), that time over `yardstickMs` (under the name `yardstick`) and the peak memory of the
/// process meanwhile ("peak_MB"). Register the benchmark with UseManualTime().
template <class Prepare, class Step>
void Measure(benchmark::State& state, const std::string& yardstick, double yardstickMs,
             Prepare&& prepare, Step&& step) {
  std::vector<double> times;
  ResetPeakMemory();
  for ([[maybe_unused]] auto iteration : state) {
    prepare();
    times.push_back(Milliseconds(step));
    state.SetIterationTime(times.back() / 1000);
  }
  const double median = Median(std::move(times));
  state.counters["ms"] = median;
  state.counters[yardstick] = median / yardstickMs;
  state.counters["peak_MB"] = PeakMegabytes();
}

/// Measure with a copy of the reference frame as the yardstick.
template <class Prepare, class Step>
void MeasureInFrameCopies(benchmark::State& state, Prepare&& prepare, Step&& step) {
  Measure(state, "frame_copies", FrameCopyMilliseconds(), prepare, step);
}

}  // namespace fpdcalib::bench
