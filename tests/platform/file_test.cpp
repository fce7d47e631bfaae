#include "platform/file.h"

#include <gmock/gmock.h>

#include <stdexcept>

#include "platform/file_system.h"
#include "support/fake_system.h"
#include "support/temp_folder.h"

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
  ASSERT_TRUE(CreateDirectoryIfMissing(folder.Path() + L"Röntgen\\平板\\"));
  const std::wstring path = folder.Path(L"Röntgen/平板/a.bin");
  ASSERT_EQ(WriteText(path, "old"), WriteStatus::Ok);
  ASSERT_EQ(WriteText(path, "new\r\n"), WriteStatus::Ok);

  EXPECT_EQ(ReadWholeFile(path), "new\r\n");
  EXPECT_THAT(folder.List(L"Röntgen/平板"), ElementsAre("a.bin"));
}

TEST(File, KeepsTheOldContentWhicheverStepFails) {
  const TempFolder folder;
  folder.Write(L"a.bin", "old");
  for (const FileStep failing :
       {FileStep::Create, FileStep::Write, FileStep::Flush, FileStep::Rename}) {
    FakeSystem system;
    system.failFileStep = [&](FileStep step, const std::wstring&) { return step == failing; };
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
  const std::wstring longest =
      folder.Path(std::wstring(kMaxPathLength - folder.Path().size(), L'x'));
  ASSERT_EQ(WriteText(longest, "new"), WriteStatus::Ok);
  EXPECT_EQ(ReadWholeFile(longest), "new");
}

TEST(File, RefusesOverlongPathsFoldersAndShortReads) {
  const TempFolder folder;
  const std::wstring overlong =
      folder.Path(std::wstring(kMaxPathLength + 1 - folder.Path().size(), L'x'));
  EXPECT_EQ(WriteText(overlong, "new"), WriteStatus::CannotCreate);
  EXPECT_THAT(folder.List(), IsEmpty());
  EXPECT_FALSE(CInputFile(folder.Path()));

  folder.Write(L"three", "abc");
  std::array<std::byte, 4> four{};
  EXPECT_FALSE(CInputFile(folder.Path(L"three")).Read(four));
}

TEST(FileSystem, AnswersFalseForWhatCannotBeDone) {
  const TempFolder folder;
  folder.Write(L"file", "");
  EXPECT_TRUE(PathExists(folder.Path(L"file")));
  EXPECT_FALSE(IsDirectory(folder.Path(L"file")));
  EXPECT_FALSE(CreateDirectoryIfMissing(folder.Path(L"file/below")));
  EXPECT_FALSE(CopyFileAtomically(folder.Path(L"missing"), folder.Path(L"copy")));
  EXPECT_TRUE(GetFreeDiskSpaceMB(folder.Path()));
  EXPECT_FALSE(GetFreeDiskSpaceMB(L"Q:\\missing\\folder\\"));
}

}  // namespace
}  // namespace fpdcalib::test
