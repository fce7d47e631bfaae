// Every stage of a panel's life is run with a fault at its first event, then at its second, and so
// on until it gets through untouched. What a run without a fault gives is the measure.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "robustness/rig.h"

namespace fpdcalib::test {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;

/// Null does nothing.
using Action = void (Rig::*)();

struct Stage {
  const char* name;
  /// Before every disturbed run: undoes what `run` does only once.
  Action reset;
  /// The part that meets the fault.
  Action run;
  /// Brings out what `run` has left in the object.
  Action reveal = nullptr;
  /// Files whose failure is only logged, as the operation has another result to deliver.
  std::vector<std::wstring> byProducts = {};
};

const Stage kStart{"start", &Rig::Destroy, &Rig::Initialize, &Rig::PrepareAndTakeImage};
const Stage kReload{"reload", {}, &Rig::ReadConfigurationAgain, &Rig::PrepareAndTakeImage};
const Stage kDarks{"darks", {}, &Rig::CollectDarks, &Rig::GeneratePreOffset, {L"_2000.off"}};
const Stage kPreOffset{"pre-offset template", {}, &Rig::GeneratePreOffset};
const Stage kFlatFields{"flat fields", {}, &Rig::CollectFlatFields, &Rig::GenerateGain, {L".raw"}};
const Stage kGain{"gain template", {}, &Rig::GenerateGain, {}, {L".off", L".lag"}};
const Stage kDefectFrames{"defect frames", {}, &Rig::CollectDefectFrames};
const Stage kDefects{"defect template", {}, &Rig::GenerateDefects, {}, {L".gn"}};
const Stage kGrid{"grid template", {}, &Rig::MakeGridTemplate};
const Stage kPreparation{"preparation", &Rig::Initialize, &Rig::Prepare, &Rig::TakeImage};
const Stage kFirstImage{"first image", &Rig::Restart, &Rig::TakeImage};
// The reset leaves an exposure of dose 2000 in the object, while the run takes one of 3000. A
// stale frame handed out after a fault therefore differs from the sound one.
const Stage kImage{"later image", &Rig::TakeOtherImage, &Rig::TakeImage};
const Stage kRest{"the rest", {}, &Rig::UseTheRest};
const Stage kEnd{"end", &Rig::Restart, &Rig::Destroy};

struct Outcome {
  std::optional<ResultCode> refusal;
  std::vector<std::vector<uint16_t>> frames;
  Files files;

  bool operator==(const Outcome&) const = default;
};

// Turns a thrown Refusal into a value that outcomes can compare. Nothing else is caught: an int
// thrown by the host that found its way through the library would leave here and fail the test.
std::optional<ResultCode> RefusalOf(Action action, Rig& rig) try {
  if (action != nullptr) (rig.*action)();
  return std::nullopt;
} catch (const Refusal& refusal) {
  return refusal.code;
}

struct FaultKind {
  const char* name;
  Event event;
  Effect effect;
};

constexpr FaultKind kAllocationFails{"AllocationFails", Event::Allocation, Effect::FailsOnce};
constexpr FaultKind kMemoryRunsOut{"MemoryRunsOut", Event::Allocation, Effect::KeepsFailing};
constexpr FaultKind kThreadFails{"ThreadFails", Event::ThreadStart, Effect::FailsOnce};
constexpr FaultKind kHostThrows{"HostThrows", Event::HostCall, Effect::FailsOnce};
constexpr FaultKind kFileStepFails{"FileStepFails", Event::FileStep, Effect::FailsOnce};
constexpr FaultKind kDiskFills{"DiskFills", Event::FileStep, Effect::FillsDisk};
constexpr FaultKind kProcessIsKilled{"ProcessIsKilled", Event::FileStep, Effect::KillsProcess};

class Sweep {
 public:
  Sweep(Rig& rig, const Stage& stage, FaultKind kind)
      : rig_(rig), stage_(stage), kind_(kind), old_(rig.ReadFiles()) {
    Reset();
    sound_ = RunSoundly();
  }

  /// Answers 0 when the stage has no such event. The stage has then been run soundly.
  int64_t Run() {
    EXPECT_EQ(sound_.refusal, std::nullopt) << rig_.TakeLog();
    int64_t skipped = 0;
    // Ends at the first run that the fault did not reach, or at the first failure. With a stride
    // of 1 and three events, runs 0, 1 and 2 are struck and the answer is 3. With a stride of 5
    // and twelve events, runs 0, 5 and 10 are struck and the answer is 15, which is no longer the
    // number of faults.
    for (; !::testing::Test::HasFailure(); skipped += FPDCALIB_FAULT_STRIDE) {
      SCOPED_TRACE(::testing::Message() << stage_.name << ", event " << skipped);
      // Reset goes before Rewind because it may itself push frames and fill the log, and Rewind
      // throws that away.
      Reset();
      Rewind();
      if (!(kind_.effect == Effect::KillsProcess ? Kill(skipped) : Disturb(skipped))) break;
    }
    return skipped;
  }

 private:
  void Reset() { EXPECT_EQ(RefusalOf(stage_.reset, rig_), std::nullopt); }

  void Rewind() {
    rig_.RestoreFiles(old_);
    rig_.frames.clear();
    rig_.TakeLog();
  }

  // The reveal is skipped after a refusal, and a refusal of its own becomes that of the outcome.
  Outcome Finish(std::optional<ResultCode> refusal) {
    if (!refusal) refusal = RefusalOf(stage_.reveal, rig_);
    return {refusal, rig_.frames, rig_.ReadFiles()};
  }

  Outcome RunSoundly() {
    Rewind();
    return Finish(RefusalOf(stage_.run, rig_));
  }

  bool Disturb(int64_t skipped) {
    std::optional<Fault> fault(std::in_place, kind_.event, kind_.effect, skipped);
    const std::optional<ResultCode> refusal = RefusalOf(stage_.run, rig_);
    // The answer is lost with the fault, so it is fetched first. The reveal and the checks then
    // run without a fault in place.
    const bool struck = fault->HasStruck();
    fault.reset();

    const Outcome outcome = Finish(refusal);
    // A single failed file step has to show in the log whatever the result was, even if the
    // outcome equals the sound one.
    if (struck && kind_.event == Event::FileStep && kind_.effect == Effect::FailsOnce) {
      EXPECT_THAT(rig_.TakeLog(), HasSubstr("Failed to"));
    }
    // A difference although no fault struck means that the stage does not repeat itself, and the
    // next check fails.
    if (outcome == sound_) return struck;
    EXPECT_TRUE(struck);
    ExpectNoWrongFrame(outcome);
    ExpectWholeFiles(outcome);
    EXPECT_TRUE(RunSoundly() == sound_) << "The object is not usable.\n" << rig_.TakeLog();
    return struck;
  }

  // The run takes place in a forked child, so the kill leaves the parent's object as it was and
  // only the files carry the damage. Answers whether the child was killed.
  bool Kill(int64_t skipped) {
    const pid_t child = fork();
    if (child == 0) {
      const Fault fault(kind_.event, kind_.effect, skipped);
      RefusalOf(stage_.run, rig_);
      // _exit skips destructors and exit handlers, so the child neither tears down the rig nor
      // goes on with the parent's tests.
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(status == 0 || WTERMSIG(status) == SIGKILL) << status;

    // The code Failed is set by hand: it makes ExpectWholeFiles waive the demand for every new
    // file, which a killed run cannot meet.
    Outcome left{ResultCode::Failed, {}, rig_.ReadFiles()};
    // A name unknown to the sound run is let pass here as a leftover. The file count after the
    // next run must match the sound one, so that run has to clear it away.
    std::erase_if(left.files, [&](const auto& file) { return !sound_.files.contains(file.first); });
    ExpectWholeFiles(left);
    // Without a rewind: the next run must cope with what is left, and leave none of it.
    const Outcome next = Finish(RefusalOf(stage_.run, rig_));
    EXPECT_EQ(next.refusal, std::nullopt);
    EXPECT_EQ(next.files.size(), sound_.files.size());
    return status != 0;
  }

  // After a refusal frames may be missing, but those that came must be among the sound ones. If
  // the sound frames are A and B, then B alone passes with a refusal and fails without one.
  void ExpectNoWrongFrame(const Outcome& outcome) {
    const auto isSound = [&](const auto& frame) {
      return std::ranges::count(sound_.frames, frame) != 0;
    };
    EXPECT_TRUE(outcome.refusal ? std::ranges::all_of(outcome.frames, isSound)
                                : outcome.frames == sound_.frames)
        << "A wrong frame came back as good.\n"
        << rig_.TakeLog();
  }

  // No old file may vanish, and each file present must be the old or the new one byte for byte.
  // After Ok the new content is required too, except in by-products.
  void ExpectWholeFiles(const Outcome& outcome) {
    const auto holds = [](const Files& files, const auto& file) {
      return files.contains(file.first) && files.at(file.first) == file.second;
    };
    for (const auto& file : old_) EXPECT_TRUE(outcome.files.contains(file.first)) << file.first;
    for (const auto& file : outcome.files) {
      EXPECT_TRUE(holds(sound_.files, file) || holds(old_, file))
          << file.first << " is neither the old nor the new file.\n"
          << rig_.TakeLog();
    }
    if (outcome.refusal) return;
    for (const auto& file : sound_.files) {
      const auto names = [&](const std::wstring& ending) { return file.first.ends_with(ending); };
      EXPECT_TRUE(holds(outcome.files, file) || std::ranges::any_of(stage_.byProducts, names))
          << file.first << " was not written, and the result was Ok.\n"
          << rig_.TakeLog();
    }
  }

  Rig& rig_;
  const Stage& stage_;
  const FaultKind kind_;
  const Files old_;
  Outcome sound_;
};

/// Stages of one panel, in an order in which each finds what it needs, and the fault they meet.
struct Tour {
  const Panel& panel;
  std::vector<const Stage*> stages;
  FaultKind kind;
};

// Names the test, for example ContinuousAllocationFails. GoogleTest wants such names unique and
// without spaces, so a pair of panel and kind may appear only once.
void PrintTo(const Tour& tour, std::ostream* out) { *out << tour.panel.name << tour.kind.name; }

std::vector<Tour> Tours() {
  std::vector<Tour> tours;
  const auto add = [&](const Panel& panel, const std::vector<const Stage*>& stages,
                       std::initializer_list<FaultKind> kinds) {
    for (const FaultKind& kind : kinds) tours.push_back({panel, stages, kind});
  };
  const auto all = [](const Stage& image) {
    return std::vector{&kDarks, &kPreOffset,   &kFlatFields, &kGain, &kDefectFrames, &kDefects,
                       &kGrid,  &kPreparation, &image,       &kRest, &kEnd};
  };
  add(kContinuousPanel, all(kFirstImage),
      {kAllocationFails, kThreadFails, kHostThrows, kFileStepFails});
  add(kIntervalPanel, all(kImage),
      {kAllocationFails, kThreadFails, kHostThrows, kFileStepFails, kDiskFills, kProcessIsKilled});
  add(kDarkFirstPanel, all(kImage),
      {kAllocationFails, kMemoryRunsOut, kThreadFails, kHostThrows, kFileStepFails});
  add(kTripleDarkPanel, {&kStart, &kDarks, &kPreOffset, &kFlatFields, &kImage},
      {kAllocationFails, kMemoryRunsOut, kHostThrows, kFileStepFails});
  add(kExposureLinePanel, {&kReload, &kDarks, &kPreOffset, &kFlatFields, &kImage},
      {kAllocationFails, kHostThrows, kFileStepFails});
  add(kLagPanel, {&kGain, &kImage}, {kAllocationFails, kFileStepFails});
  return tours;
}

class Faults : public ::testing::TestWithParam<Tour> {};

TEST_P(Faults, GiveACodeOrTheRightResult) {
  const Tour& tour = GetParam();
  const FaultySystem system;
  Rig rig(tour.panel);
  // Must precede Initialize, which hands the level to the object. Disturb searches the log in
  // these tours.
  if (tour.kind.event == Event::FileStep) rig.logLevel = 1;
  rig.Initialize();
  rig.Calibrate();
  // A filter that is off, or a map that marks everything, would hide wrong frames.
  EXPECT_THAT(rig.TakeLog(), Not(AnyOf(HasSubstr("set up"), HasSubstr("Every pixel"))));
  // The stages now write other templates than Calibrate did, so old and new files can be told
  // apart. The dark level goes from 1000 to 1050, and the dead pixel in row 5 from column 7 to 8.
  ++rig.age;
  if (tour.stages.front() == &kGain) {
    rig.CollectFlatFields();
    rig.RemoveStoredFrames();  // They would be compared after every run.
  }

  int64_t faults = 0;
  for (const Stage* stage : tour.stages) faults += Sweep(rig, *stage, tour.kind).Run();
  EXPECT_GT(faults, 0);
}

INSTANTIATE_TEST_SUITE_P(, Faults, ::testing::ValuesIn(Tours()),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace fpdcalib::test
