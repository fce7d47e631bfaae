// Loading, unloading and leaving the process with the library at work.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "library/session.h"

namespace fpdcalib::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(Library, CanBeUnloadedAndLoadedAgain) {
  // The thread ends after the library has gone, and must not be left with a clean-up inside it.
  std::thread([] {
    for (int round = 0; round < 3; ++round) {
      {
        Session session("unload", L"unload");
        session.CalibrateAndCorrect();
        // An exception inside the library makes its runtime keep data for this thread.
        EXPECT_EQ(session->GenerateGainTemplate(), ResultCode::WrongState);
        EXPECT_TRUE(Module::IsLoaded());
      }
      EXPECT_FALSE(Module::IsLoaded());
    }
  }).join();
}

TEST(Library, WorksInAFolderWithANonAsciiName) {
  // No ANSI code page has all of these, and the clef takes two UTF-16 units.
  const fs::path folder = u8"Prüfung 校准 𝄞";
  Session session(folder, L"Prüfung 校准 𝄞", L"Грудь");
  session.CalibrateAndCorrect();

  wchar_t path[kPathCapacity];
  ASSERT_EQ(session->RetrieveGainTemplatePath(path), ResultCode::Ok);
  EXPECT_TRUE(std::wstring_view(path).starts_with(L"Prüfung 校准 𝄞"));
  EXPECT_TRUE(fs::exists(folder / "Correct" / u8"Грудь" / "gain_64x64.gn"));
  EXPECT_THAT(ReadFile(folder / "calibration.log"), HasSubstr("Грудь"));
}

TEST(Library, IgnoresAnObjectFromAnotherCompiler) {
  // No type information precedes this virtual table, and a call through it would crash.
  const void* const table[64] = {};
  const void* foreign = &table[8];

  const Module module;
  module.Destroy(module.Create());
  module.Destroy(reinterpret_cast<ICalibration*>(&foreign));
  EXPECT_EQ(foreign, &table[8]);
}

/// Older than every static of the library, and so destroyed after them.
std::optional<Session> staticSession;

void ExpectOrderlyEnd(const fs::path& folder) {
  EXPECT_THAT(ReadFile(folder / "calibration.log"), HasSubstr("Quit calibration."));
  EXPECT_THAT(ReadFile(folder / "Correct/rec.ini"), HasSubstr("LastImgTimeTick=77"));
}

TEST(LibraryDeathTest, LetsItsHostDestroyAnObjectFromAStaticDestructor) {
  const auto host = [] {
    staticSession.emplace("static", L"static").CalibrateAndCorrect();
    std::exit(0);
  };
  EXPECT_EXIT(host(), ExitedWithCode(0), "");
  ExpectOrderlyEnd("static");
}

// Windows has by then killed the pool's workers, and holds the loader's lock.
TEST(LibraryDeathTest, LetsAPluginDestroyAnObjectFromAStaticDestructor) {
  const auto host = [] {
    StartPluginSession();
    std::exit(0);
  };
  EXPECT_EXIT(host(), ExitedWithCode(0), "");
  ExpectOrderlyEnd("plugin");
}

TEST(LibraryDeathTest, LetsItsHostExitWithAnObjectAlive) {
  const auto host = [] {
    Session session("alive", L"alive");
    session.CalibrateAndCorrect();
    std::exit(0);
  };
  EXPECT_EXIT(host(), ExitedWithCode(0), "");
}

}  // namespace
}  // namespace fpdcalib::test
