#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "robustness/rig.h"
#include "support/allocator.h"

namespace fpdcalib::test {
namespace {

int64_t CountEntries(const char* folder) {
  return std::distance(std::filesystem::directory_iterator(folder), {});
}

struct Usage {
  int64_t threads = CountEntries("/proc/self/task");
  int64_t openFiles = CountEntries("/proc/self/fd");
  int64_t bytes = AllocatedBytes();
};

void ExpectNoGrowthSince(const Usage& before) {
  // The allocator may round the same request up differently from one time to the next.
  constexpr int64_t kRounding = 512;
  // A thread that has been joined stays listed for a moment.
  for (int wait = 0; wait < 1000 && Usage().threads > before.threads; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const Usage now;
  EXPECT_LE(now.bytes, before.bytes + kRounding);
  EXPECT_LE(now.threads, before.threads);
  EXPECT_EQ(now.openFiles, before.openFiles);
}

TEST(Endurance, AThousandRoundsOfFramesGrowNothing) {
  const FaultySystem system;
  // The first has the filter that starts dozens of threads for every frame.
  for (const auto& [panel, roundCount] :
       {std::pair(&kContinuousPanel, 50), std::pair(&kIntervalPanel, 300),
        std::pair(&kDarkFirstPanel, 650)}) {
    SCOPED_TRACE(panel->name);
    Rig rig(*panel);
    const auto work = [&rig](int rounds) {
      rig.Destroy();
      rig.Initialize();
      for (int round = 0; round < rounds; ++round) {
        if (round % 40 == 0) rig.Calibrate();
        round % 2 == 0 ? rig.CollectDarks() : rig.CollectFlatFields();
        rig.Abort();
        rig.PrepareAndTakeImage();
        rig.frames = decltype(rig.frames)();
      }
    };
    work(2);
    const Usage before;
    work(roundCount);
    ExpectNoGrowthSince(before);
  }
}

TEST(Endurance, APushAllocatesNothingFrameSized) {
  static std::atomic<size_t> largest;
  const FaultySystem system;
  for (Panel panel :
       {kContinuousPanel, kIntervalPanel, kDarkFirstPanel, kTripleDarkPanel, kExposureLinePanel}) {
    panel.size = {192, 128};
    Rig rig(panel);
    rig.Initialize();
    rig.Calibrate();
    rig.Prepare();
    largest = 0;
    SetAllocationGate([](size_t bytes) {
      if (InLibrary::Now() && bytes > largest) largest = bytes;
      return true;
    });
    rig.TakeImage();
    SetAllocationGate(nullptr);
    EXPECT_LT(largest, panel.size.Area() / 2) << panel.name;
  }
}

// The filters are shared, and each object switches them off for the other as it pleases. So the
// corrected frames vary, but the files do not, and ThreadSanitizer must stay silent.
TEST(TwoObjects, CalibrateAndCorrectOnTwoThreads) {
  const auto work = [](Rig& rig) {
    for (int round = 0; round < 4; ++round) {
      rig.Destroy();
      rig.Initialize();
      rig.Calibrate();
      rig.Prepare();
      for (int image = 0; image < 3; ++image) rig.TakeImage();
    }
  };
  for (const Size secondSize : {kContinuousPanel.size, Size{32, 20}}) {
    Panel second = kContinuousPanel;
    second.size = secondSize;
    second.gridMode = 14;
    Rig alone(second);
    alone.Initialize();
    alone.Calibrate();
    alone.Calibrate();  // The second run makes the backup.

    Rig left(kContinuousPanel);
    Rig right(second);
    std::jthread other([&] { work(left); });
    work(right);
    other.join();
    EXPECT_TRUE(right.ReadFiles() == alone.ReadFiles());
  }
}

}  // namespace
}  // namespace fpdcalib::test
