// The binary interface, as a host sees it that was built without these headers.
#include "engine/calibration.h"
#include "engine/panel.h"

namespace fpdcalib::test {
namespace {

// Reads the object as a pointer to its table of operations and passes the object itself as the
// first argument, as a virtual call does. Nothing checks the slot or the argument types, so a
// wrong one calls a different operation or misreads its arguments.
template <class Result, class... Args>
Result CallSlot(void* object, int slot, Args... args) {
  using Operation = Result (*)(void*, Args...);
  return (*static_cast<Operation**>(object))[slot](object, args...);
}

/// No operation has more than eight arguments, and the caller removes those that it does not take.
uint32_t CallWithZeros(ICalibration* calibration, int slot) {
  void* const zero = nullptr;
  return CallSlot<uint32_t>(calibration, slot, zero, zero, zero, zero, zero, zero, zero, zero);
}

// Probes two objects out of service, one never initialized and one whose Initialize was refused.
// Both must give the same answer, slot 3 aside, but only the second has its log compared. Slots
// 28, 29 and 32, which give no result, have the next test to themselves.
TEST(Interface, EverySlotHoldsItsOperationAndAnswersAnObjectOutOfService) {
  constexpr int kNoResult = -1;
  const struct {
    int slot, result;
    const char* log;
  } slots[] = {
      {0, 20, "[alarm] Failed to initialize...(20)"},
      {1, 5, "[alarm] Failed to set log level...(5)"},
      {2, 20, "[info] To set size (0,0)0X0 of 0X0."},
      {3, 0, "[info] Switch subset..."},
      {4, 5, "[alarm] Failed to prepare correction...(5)"},
      {5, kNoResult, "[alarm] Failed to push image...(5)"},
      {6, 5, "[alarm] Failed to prepare for generation of pre-offset template...(5)"},
      {7, 5, "[alarm] Failed to generate pre-offset template...(5)"},
      {8, 5, "[alarm] Failed to retrieve the path of pre-offset template...(5)"},
      {9, 5, "[alarm] Failed to prepare for generation of gain template...(5)"},
      {10, 5, "[alarm] Failed to select the lately frame for generation of gain template...(5)"},
      {11, 5, "[alarm] Failed to clear the dose point...(5)"},
      {12, 5, "[alarm] Failed to generate gain template...(5)"},
      {13, 5, "[alarm] Failed to retrieve the path of gain template...(5)"},
      {14, 5, "[alarm] Failed to prepare for generation of defect template...(5)"},
      {15, 5, "[alarm] Failed to load temporary defect data...(5)"},
      {16, 5, "[alarm] Failed to select the lately frame for generation of defect template...(5)"},
      {17, 5, "[alarm] Failed to generate defect template...(5)"},
      {18, 5, "[alarm] Failed to retrieve the path of defect template...(5)"},
      {19, 5, "[alarm] Failed to retrieve the path of defect temporary file...(5)"},
      {20, 5, "[alarm] Failed to merge defect templates...(5)"},
      {21, 7, "[alarm] Failed to prepare for generation of lag template...(7)"},
      {22, 7, "[alarm] Failed to select the last frame for generation of lag template...(7)"},
      {23, 7, "[alarm] Failed to generate lag template...(7)"},
      {24, 5, "[alarm] Failed to retrieve the path of lag template...(5)"},
      {25, 5, "[alarm] Failed to prepare for generation of grid template...(5)"},
      {26, 5, "[alarm] Failed to generate grid template...(5)"},
      {27, 5, "[alarm] Failed to retrieve the path of grid template...(5)"},
      {30, 20, "[warn] Failed to apply defect calibration."},
      {31, 7, ""},
  };
  Panel fresh;
  Panel failed(/*productId=*/0);
  ASSERT_EQ(failed.Initialize(), ResultCode::InvalidArgument);
  // Drops the lines of the refused Initialize, so that the text found below comes from the slot
  // just called.
  failed.NewLog();
  for (const auto& [slot, result, log] : slots) {
    SCOPED_TRACE(slot);
    const uint32_t answer = CallWithZeros(failed.calibration.get(), slot);
    const uint32_t freshAnswer = CallWithZeros(fresh.calibration.get(), slot);
    EXPECT_THAT(failed.NewLog(), HasSubstr(log));
    // Slot 5 is judged by its log line alone.
    if (result == kNoResult) continue;
    EXPECT_EQ(answer, result);
    // A fresh object has no work folder in which to make a subset.
    EXPECT_EQ(freshAnswer, slot == 3 ? 3001 : result);
  }
}

TEST(Interface, TheSlotsWithoutAResultEndAGenerationAndTheObject) {
  const struct {
    int slot;
    bool ready;
    const char* log;
  } slots[] = {{28, true, ""}, {29, false, ""}, {32, true, "[info] Abort.\n"}};
  Panel panel;
  panel.Start(0);
  for (const auto& [slot, ready, log] : slots) {
    SCOPED_TRACE(slot);
    // Each slot needs a generation to end, so each turn starts one. After slot 29 the next image
    // gets result 0, and yet the following turn can begin a new generation.
    ASSERT_EQ(panel->PrepareGridTemplate(), ResultCode::Ok);
    ASSERT_EQ(panel->GenerateGridTemplate(), ResultCode::Ok);
    panel.NewLog();
    CallSlot<void>(panel.calibration.get(), slot);
    EXPECT_EQ(panel.NewLog(), log);
    EXPECT_EQ(panel.PushFlat(1)->result, ready ? 1 : 0);
  }

  // The destructor takes two slots; the second frees the storage too.
  CallSlot<void>(panel.calibration.release(), 34);
  // release() gave the object up before slot 34 destroyed it; otherwise the panel would delete it
  // a second time.
  EXPECT_THAT(panel.NewLog(), HasSubstr("[info] Quit calibration."));
}

TEST(Interface, TheHostsOperationsAreInTheirSlots) {
  RecordingHost host;
  // The table wanted is that of the interface, so the pointer is converted to it before CallSlot
  // turns it into a bare void*.
  ICalibrationHost* const object = &host;
  uint16_t pixel = 7;
  ImageInfo info{};
  // The argument types must be spelled out exactly, as CallSlot builds the signature from them. 2U
  // counts bytes: one 16-bit pixel.
  CallSlot<void>(object, 0, uint8_t{1}, &pixel, 2U, &info, uint8_t{0});
  ASSERT_EQ(host.received.size(), 1);
  EXPECT_EQ(host.received[0].pixels, std::vector<uint16_t>{7});

  AttributeRecord written{0, 48, {}};
  AttributeRecord read{};
  CallSlot<void>(object, 5, 2001U, &written);
  CallSlot<void>(object, 2, 2001U, &read);
  EXPECT_EQ(host[Attr::ProductId], 48);
  EXPECT_EQ(read.value, 48);

  CallSlot<void>(object, 4, 300U, 2U);
  EXPECT_EQ(host.requests, std::vector({RecordingHost::Request(300, RequestKind::Pair)}));
}

TEST(Interface, DestroyIgnoresWhatTheFactoryDidNotMake) {
  DestroyFpdCalibrationObj(nullptr);
  CCalibration other;
  // `other` lives on the stack, so deleting it would be an error; the call after this one shows
  // that the object still works.
  DestroyFpdCalibrationObj(&other);
  EXPECT_EQ(other.UnsupportedOperation(), ResultCode::NotSupported);
}

}  // namespace
}  // namespace fpdcalib::test
