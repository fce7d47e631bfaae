#pragma once

#include <array>
#include <cstdint>

#include "config/calib_values.h"
#include "platform/log.h"

namespace fpdcalib {

enum class Stage { PrepareCorrection, PushImage, CorrectFinish, DoOffset, DoGain, DoDefect };

/// How long the stages took, for those that the configuration switches on.
class CTimeStatistics {
 public:
  CTimeStatistics(const CalibValues& config, const CLog& log) : config_(config), log_(log) {}

  void AddTimeStatistic(Stage stage, uint32_t ms);
  void ResetTimeStatistic(Stage stage);
  void ResetTimeStatisticsExcept(Stage stage);
  void ResetAll() { stages_ = {}; }

  void LogLastTime(Stage stage, uint32_t ms) const;
  void LogAll() const;

 private:
  struct TimeStatisticStage {
    uint64_t total = 0;
    uint32_t count = 0;
    /// Each call counts in the first bucket whose limit it does not exceed, if there is one.
    std::array<uint32_t, 9> buckets{};
  };

  const CalibValues& config_;
  const CLog& log_;
  std::array<TimeStatisticStage, 6> stages_{};
};

}  // namespace fpdcalib
