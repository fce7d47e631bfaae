/*
 * Tests atomic writes, reads, copies and the log on a real disk, at their edges: failing steps,
 * overlong paths, links and FIFOs. A write is mostly judged by what the target then holds and by
 * the folder's listing, where a leftover temporary would show up. FakeSystem makes a chosen step
 * fail. The FIFO tests skip where there are no FIFOs, and those of the log need a FifoReader open
 * before the log is, because a FIFO without a reader is refused.
 */
#include "platform/file.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#endif

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "platform/file_system.h"
#include "platform/log.h"
#include "support/fake_system.h"
#include "support/temp_folder.h"
#include "support/watchdog.h"

namespace fpdcalib::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using FileStep = CInterceptor::FileStep;

WriteStatus WriteText(const std::wstring& path, std::string_view text) {
  return WriteFileAtomically(path, std::as_bytes(std::span(text)));
}

TEST(File, ReplacesAndReadsBackInANonAsciiFolder) {
  const TempFolder folder;
  // One call has to make both levels. It gets backslashes while the paths below use slashes, so
  // both separators are covered.
  ASSERT_TRUE(CreateDirectoryIfMissing(folder.Path() + L"Röntgen\\平板\\"));
  const std::wstring path = folder.Path(L"Röntgen/平板/a.bin");
  ASSERT_EQ(WriteText(path, "old"), WriteStatus::Ok);
  ASSERT_EQ(WriteText(path, "new\r\n"), WriteStatus::Ok);

  EXPECT_EQ(ReadWholeFile(path), "new\r\n");
  // The listing also shows that neither write left its temporary behind.
  EXPECT_THAT(folder.List(L"Röntgen/平板"), ElementsAre("a.bin"));
}

TEST(File, KeepsTheOldContentWhicheverStepFails) {
  const TempFolder folder;
  folder.Write(L"a.bin", "old");
  for (const FileStep failing :
       {FileStep::Create, FileStep::Write, FileStep::Flush, FileStep::Rename}) {
    FakeSystem system;
    // Just the one step fails, so the steps before it have really run. With Rename, a complete
    // temporary exists by then and has to be removed again.
    system.failFileStep = [&](FileStep step, const std::wstring&) { return step == failing; };
    // A failed Create has a status of its own; Write, Flush and Rename share WriteFailed.
    EXPECT_EQ(WriteText(folder.Path(L"a.bin"), "new"),
              failing == FileStep::Create ? WriteStatus::CannotCreate : WriteStatus::WriteFailed);
    EXPECT_EQ(folder.Read(L"a.bin"), "old");
    EXPECT_THAT(folder.List(), ElementsAre("a.bin"));
  }
}

TEST(File, LeavesNoTemporaryWhenTheProducerThrows) {
  const TempFolder folder;
  const auto produce = [](const ByteSink&) { throw std::runtime_error("stop"); };
  EXPECT_THROW(std::ignore = WriteFileAtomically(folder.Path(L"a"), produce), std::runtime_error);
  EXPECT_THAT(folder.List(), IsEmpty());
}

TEST(File, WritesTheLongestPathThoughItsTemporaryIsLonger) {
  const TempFolder folder;
  // Fills the path up to exactly kMaxPathLength: if the folder takes 40 characters, the name gets
  // the limit minus 40. The temporary's added suffix then goes beyond the limit, which must not
  // fail the write.
  const std::wstring longest =
      folder.Path(std::wstring(kMaxPathLength - folder.Path().size(), L'x'));
  ASSERT_EQ(WriteText(longest, "new"), WriteStatus::Ok);
  EXPECT_EQ(ReadWholeFile(longest), "new");
}

TEST(File, RefusesOverlongPathsFoldersAndShortReads) {
  const TempFolder folder;
  // One character more than the longest path that is accepted.
  const std::wstring overlong =
      folder.Path(std::wstring(kMaxPathLength + 1 - folder.Path().size(), L'x'));
  EXPECT_EQ(WriteText(overlong, "new"), WriteStatus::CannotCreate);
  EXPECT_THAT(folder.List(), IsEmpty());
  EXPECT_FALSE(CInputFile(folder.Path()));

  folder.Write(L"three", "abc");
  std::array<std::byte, 4> four{};
  // Three bytes cannot fill a buffer of four, and a partial read counts as a failure.
  EXPECT_FALSE(CInputFile(folder.Path(L"three")).Read(four));
}

// symlink_status looks at the link itself, so a link to a regular file gives false.
bool IsRegularFile(const std::wstring& path) {
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(ToStdPath(path)));
}

TEST(File, ReadsOnlyRegularFilesAndNeverWaitsForAFifo) {
  if (!kHasFifos) GTEST_SKIP() << "no FIFOs";
  // A plain open of a FIFO for reading waits for a writer, and none ever comes here. A mistake
  // would therefore hang the test instead of failing it.
  const Watchdog watchdog;
  const TempFolder folder;
  folder.Write(L"plain", "abc");
  folder.MakeFifo(L"fifo");
  // Links are followed, and what they lead to decides: this one is refused, while "to-plain" is
  // read.
  folder.MakeLink(L"to-fifo", folder.Path(L"fifo"));
  folder.MakeLink(L"to-plain", folder.Path(L"plain"));
  for (const wchar_t* name : {L"fifo", L"to-fifo"}) {
    SCOPED_TRACE(WStringToUtf8(name));
    EXPECT_FALSE(CInputFile(folder.Path(name)));
    EXPECT_EQ(ReadWholeFile(folder.Path(name)), std::nullopt);
    EXPECT_FALSE(CopyFileAtomically(folder.Path(name), folder.Path(L"copy")));
  }
  EXPECT_EQ(ReadWholeFile(folder.Path(L"to-plain")), "abc");
  // A refused source must not leave even an empty copy.
  EXPECT_FALSE(folder.Has(L"copy"));
}

TEST(File, WritesANewFileWhateverStandsAtTheTemporaryOrTheTarget) {
  if (!kHasFifos) GTEST_SKIP() << "no FIFOs";
  const Watchdog watchdog;
  // A link to a file would reveal a write through it by changed content, and a link to nothing by
  // a new file "made" in the other folder.
  enum class Planted { Fifo, LinkToAFile, LinkToNothing };
  for (const std::wstring_view suffix : {L".tmp", L".bak"}) {
    for (const bool atTarget : {false, true}) {
      for (const Planted planted : {Planted::Fifo, Planted::LinkToAFile, Planted::LinkToNothing}) {
        SCOPED_TRACE(testing::Message() << WStringToUtf8(suffix) << (atTarget ? " target " : " ")
                                        << static_cast<int>(planted));
        const TempFolder work;
        const TempFolder outside;
        outside.Write(L"kept", "kept");
        // With ".bak" the obstacle stands at "a.bin.bak", the temporary's own name, or else at
        // "a.bin". Two suffixes, two places and three kinds make twelve cases.
        const std::wstring name = atTarget ? L"a.bin" : L"a.bin" + std::wstring(suffix);
        switch (planted) {
          case Planted::Fifo:
            work.MakeFifo(name);
            break;
          case Planted::LinkToAFile:
            work.MakeLink(name, outside.Path(L"kept"));
            break;
          case Planted::LinkToNothing:
            work.MakeLink(name, outside.Path(L"made"));
            break;
        }

        ASSERT_EQ(
            WriteFileAtomically(work.Path(L"a.bin"), std::as_bytes(std::span("new", 3)), suffix),
            WriteStatus::Ok);
        // The obstacle must have been replaced, not written through, so the target may no longer
        // be a link or a FIFO.
        EXPECT_TRUE(IsRegularFile(work.Path(L"a.bin")));
        EXPECT_EQ(work.Read(L"a.bin"), "new");
        EXPECT_THAT(work.List(), ElementsAre("a.bin"));
        EXPECT_THAT(outside.List(), ElementsAre("kept"));
        EXPECT_EQ(outside.Read(L"kept"), "kept");
      }
    }
  }
}

#if !defined(_WIN32)
/// The read end of a FIFO, which does not wait for a writer and whose reads do not wait.
class FifoReader {
 public:
  explicit FifoReader(const std::wstring& path)
      : descriptor_(open(ToStdPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  // A copy would close the same descriptor a second time.
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() { close(descriptor_); }

  /// All that the FIFO holds now.
  std::string Drain() const {
    std::string bytes;
    std::array<char, 4096> chunk{};
    // Ends at 0, when no writer has the FIFO open, and at -1, when a writer does but the FIFO is
    // empty.
    for (ssize_t count; (count = read(descriptor_, chunk.data(), chunk.size())) > 0;) {
      bytes.append(chunk.data(), count);
    }
    return bytes;
  }

 private:
  int descriptor_;
};
#endif

TEST(Log, WritesToAFifoOnlyWhileItHasAReaderAndLosesWhatDoesNotFit) {
#if defined(_WIN32)
  GTEST_SKIP() << "no FIFOs";
#else
  const Watchdog watchdog;
  const TempFolder folder;
  folder.MakeFifo(L"fifo");
  folder.MakeLink(L"to-fifo", folder.Path(L"fifo"));
  // These two checks have to come before the reader is opened, as they expect a refusal.
  EXPECT_FALSE(CLog(folder.Path(L"fifo")).IsOpen());
  EXPECT_FALSE(CLog(folder.Path(L"to-fifo")).IsOpen());

  const FifoReader reader(folder.Path(L"fifo"));
  const CLog log(folder.Path(L"to-fifo"));
  ASSERT_TRUE(log.IsOpen());
  log.info(L"first");
  EXPECT_THAT(reader.Drain(), testing::MatchesRegex("[-0-9]+ [:.0-9]+ \\[info\\] first\r\n"));

  // Far more than a pipe holds: whole lines fit until it is full, and the rest are lost.
  constexpr int kLines = 20'000;
  for (int i = 0; i < kLines; ++i) log.warn(L"line %05d", i);
  const std::string kept = reader.Drain();
  const std::string line = "[warn] line 00000\r\n";
  ASSERT_GT(kept.size(), 0U);
  // A line takes 24 bytes of time stamp and 19 of text with its line end, so all 20,000 would make
  // 860,000 bytes. Fewer must have arrived.
  EXPECT_LT(kept.size(), kLines * (24 + line.size()));
  int count = 0;
  for (size_t end = 0, start = 0; (end = kept.find("\r\n", start)) != std::string::npos;
       start = end + 2, ++count) {
    // Nothing is read while the lines are written, so those kept are the first ones, without a
    // gap: the line at position `count` carries that number.
    EXPECT_EQ(kept.substr(start + 24, line.size() - 2), FormatString("[warn] line %05d", count));
  }
  EXPECT_TRUE(kept.ends_with("\r\n"));

  // Losing lines must not close the log: once drained, the FIFO takes lines again.
  log.info(L"last");
  EXPECT_THAT(reader.Drain(), testing::MatchesRegex("[-0-9]+ [:.0-9]+ \\[info\\] last\r\n"));
#endif
}

#if !defined(_WIN32)
/// Whether SIGPIPE is blocked on this thread, and whether one waits for it.
std::pair<bool, bool> PipeSignalBlockedAndPending() {
  sigset_t mask;
  sigset_t pending;
  // Without a new set the call changes nothing and just reports the current mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  sigpending(&pending);
  return {sigismember(&mask, SIGPIPE) == 1, sigismember(&pending, SIGPIPE) == 1};
}
#endif

TEST(LogDeathTest, LosesLinesWithoutASignalOnceTheReaderOfItsFifoHasGone) {
#if defined(_WIN32)
  GTEST_SKIP() << "no FIFOs";
#else
  // This style runs the test binary afresh for the child, rather than continuing in a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child that keeps the default action of SIGPIPE, which ends a process. The code that it
  // returns names the first check that failed.
  const auto host = []() -> int {
    std::signal(SIGPIPE, SIG_DFL);
    const TempFolder folder;
    folder.MakeFifo(L"fifo");
    // Optional, so that the read end can be closed halfway while the log stays open.
    std::optional<FifoReader> reader(std::in_place, folder.Path(L"fifo"));
    const CLog log(folder.Path(L"fifo"));
    log.info(L"read");
    if (!reader->Drain().ends_with("[info] read\r\n")) return 2;
    // Closes the sole read end. From here a write to the FIFO fails and would by default raise
    // SIGPIPE.
    reader.reset();
    log.info(L"lost");
    log.info(L"lost as well");
    // The log must leave the thread's signal mask as it was, and no signal waiting to strike
    // later.
    if (PipeSignalBlockedAndPending() != std::pair(false, false)) return 3;

    // A SIGPIPE that the host has blocked and that waits stays for the host.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // Being blocked, the signal stays pending on this thread. The log must not consume it together
    // with one of its own.
    pthread_kill(pthread_self(), SIGPIPE);
    log.info(L"lost too");
    return PipeSignalBlockedAndPending() == std::pair(true, true) ? 0 : 4;
  };
  // The locals of host() are gone before _Exit, which skips static destructors. Death by SIGPIPE
  // is no exit with a code, so it fails the test too.
  EXPECT_EXIT(std::_Exit(host()), testing::ExitedWithCode(0), "");
#endif
}

TEST(FileSystem, AnswersFalseForWhatCannotBeDone) {
  const TempFolder folder;
  folder.Write(L"file", "");
  EXPECT_TRUE(PathExists(folder.Path(L"file")));
  EXPECT_FALSE(IsDirectory(folder.Path(L"file")));
  // The parent is a file, so no folder can be made below it.
  EXPECT_FALSE(CreateDirectoryIfMissing(folder.Path(L"file/below")));
  EXPECT_FALSE(CopyFileAtomically(folder.Path(L"missing"), folder.Path(L"copy")));
  EXPECT_TRUE(GetFreeDiskSpaceMB(folder.Path()));
  EXPECT_FALSE(GetFreeDiskSpaceMB(L"Q:\\missing\\folder\\"));
}

}  // namespace
}  // namespace fpdcalib::test
