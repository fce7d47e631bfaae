// Compares two builds of the shared library, as a rule those for Linux and Windows.
//
// Usage: cross_platform_tests RESULTS [OTHER_RESULTS]
//
// Every test runs a panel's series, corrects frames and leaves its subset folder under RESULTS.
// Given the results of the other build, it checks that they are the same, and that it gets them
// again from that build's templates and stored frames.
#include <algorithm>
#include <filesystem>

#include "engine/series/series_detector.h"

namespace fpdcalib::test {
namespace {

namespace fs = std::filesystem;
using namespace CorrectOption;

fs::path ownResults;
fs::path otherResults;

constexpr uint32_t kAllTemplates = TemplateOffset | Gain | Defect;

/// Marks the frames that have been through FFTW or libm, and may differ by one count.
constexpr wchar_t kInexact[] = L".inexact";

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

/// Every file below `folder`, with the time of writing taken out of the template headers.
std::map<std::string, std::string> ReadTree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::path& path : fs::recursive_directory_iterator(folder)) {
    if (fs::is_directory(path)) continue;
    std::string bytes = ReadFile(path);
    if (bytes.starts_with("II")) bytes.replace(2, 32, 32, '\0');
    files[path.lexically_relative(folder).generic_string()] = std::move(bytes);
  }
  return files;
}

int LargestPixelDifference(const std::string& a, const std::string& b) {
  const auto pixel = [](const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
  };
  int largest = 0;
  for (size_t at = 0; at < a.size(); at += 2) {
    largest = std::max(largest, std::abs(pixel(a, at) - pixel(b, at)));
  }
  return largest;
}

void ExpectSameFiles(const fs::path& folder, const fs::path& otherFolder) {
  const auto files = ReadTree(folder);
  const auto others = ReadTree(otherFolder);
  EXPECT_EQ(files.size(), others.size());
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(others.contains(name));
    const std::string& other = others.at(name);
    ASSERT_EQ(bytes.size(), other.size());
    if (fs::path(name).extension() == kInexact) {
      EXPECT_LE(LargestPixelDifference(bytes, other), 1);
    } else {
      const size_t equalBytes = std::ranges::mismatch(bytes, other).in1 - bytes.begin();
      EXPECT_EQ(equalBytes, bytes.size());
    }
  }
}

/// A detector and its sensor, which is simulated in integers so that every build sees one input.
class Panel : public SeriesDetector {
 public:
  using SeriesDetector::SeriesDetector;

  fs::path Subset() const { return ToStdPath(folder.Path(L"Correct/Default")); }

  /// The raw frame for which dose(y, x) reaches each pixel. The noise follows from `seed`.
  template <class Dose>
  Frame Expose(uint32_t seed, Dose dose) const {
    Random sensor;
    Random noise(seed + 2);
    return MakeImage(size, [&](int y, int x) {
      const int dark = sensor.Between(5900, 6100);
      const int gainPerMille = sensor.Between(950, 1050);
      return dark + (IsDead(y, x) ? 0 : dose(y, x) * gainPerMille / 1000) + noise.Between(-12, 12);
    });
  }
  Frame Flat(uint32_t seed, int dose) const {
    return Expose(seed, [=](int, int) { return dose; });
  }

  /// Stores the frame last handed back under `name`. It must be news, or a step has not run.
  void Record(const std::wstring& name) {
    ASSERT_FALSE(host.received.empty());
    const RecordingHost::Received& frame = host.received.back();
    EXPECT_EQ(frame.result, 1);
    EXPECT_TRUE(recorded_.insert(frame.pixels).second) << WStringToUtf8(name) << " is no news";
    Write(L"frames/" + name, {reinterpret_cast<const char*>(frame.pixels.data()), frame.bytes});
  }

 private:
  /// Single pixels, a row, a pair of columns, and a small and a large cluster.
  static bool IsDead(int y, int x) {
    const auto inSquare = [=](int corner, int side) {
      return std::min(y, x) >= corner && std::max(y, x) < corner + side;
    };
    return (y % 41 == 7 && x % 53 == 11) || y == 150 || x == 200 || x == 201 || inSquare(30, 3) ||
           inSquare(70, 7);
  }

  std::set<Pixels> recorded_;
};

/// A slope with a bright disc.
int Phantom(int y, int x) {
  const bool inDisc = (y - 100) * (y - 100) + (x - 100) * (x - 100) < 40 * 40;
  return 3000 + 9 * x + y + (inDisc ? 2500 : 0);
}

int GridStripe(int position) {
  constexpr int kPeriod[] = {0, 176, -285, 285, -176};
  return kPeriod[position % 5];
}

void MakePreOffsetTemplate(Panel& panel, ImageType type) {
  RequireOk(panel.Prepare(0));
  RequireOk(panel->PreparePreOffsetTemplate());
  for (uint32_t i = 0; i < panel.host[Attr::PreOffsetFramesNeeded]; ++i) {
    panel.Push(panel.Flat(i, 0), type);
  }
  RequireOk(panel->GeneratePreOffsetTemplate());
}

/// What a test does with its panel.
struct Scenario {
  uint32_t productId;
  Size size;
  Attributes attributes;
  std::string calibIni;
  void (*calibrate)(Panel&);
  /// Works from the files that `calibrate` has left.
  void (*use)(Panel&);
};

void Compare(const Scenario& scenario) {
  const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const auto makePanel = [&] {
    return Panel(scenario.productId, scenario.size, scenario.attributes, scenario.calibIni);
  };
  Panel panel = makePanel();
  scenario.calibrate(panel);
  scenario.use(panel);
  fs::copy(panel.Subset(), ownResults / name, fs::copy_options::recursive);
  if (otherResults.empty()) return;
  ExpectSameFiles(panel.Subset(), otherResults / name);

  SCOPED_TRACE("from the files of the other build");
  Panel reader = makePanel();
  fs::copy(otherResults / name, reader.Subset(), fs::copy_options::recursive);
  fs::remove_all(reader.Subset() / "frames");
  scenario.use(reader);
  ExpectSameFiles(reader.Subset(), panel.Subset());
}

void RunContinuousSeries(Panel& panel) {
  MakePreOffsetTemplate(panel, ImageType::Dark);

  RequireOk(panel.Prepare(TemplateOffset));
  RequireOk(panel->PrepareGainTemplate());
  for (int i = 0; i < 6; ++i) {
    panel.Push(panel.Flat(10 + i, 3000 * (1 + i / 2)));
    RequireOk(panel->SelectGainFrame(i / 2, i % 2));
  }
  RequireOk(panel->GenerateGainTemplate());

  RequireOk(panel->PrepareDefectTemplate());
  for (uint32_t i = 0; i < panel.host[Attr::DefectFramesNeeded]; ++i) {
    panel.Push(panel.Flat(20 + i, 2500 * std::min<int>(i + 1, 4)));
    RequireOk(panel->SelectDefectFrame(i));
  }
  EXPECT_NE(panel.Stored(L"dftframes/1.dff").At<uint16_t>(1022), 0) << "not scrambled";

  RequireOk(panel.Prepare(TemplateOffset | Gain));
  RequireOk(panel->PrepareGridTemplate());
  panel.Push(panel.Expose(50, [](int, int x) { return 6000 + GridStripe(x); }));
  RequireOk(panel->GenerateGridTemplate());
}

void FindDefectsInStoredFrames(Panel& panel) {
  fs::remove(panel.Subset() / "defect_320x256.dft");
  RequireOk(panel.Prepare(TemplateOffset));
  RequireOk(panel->PrepareDefectTemplate());
  for (uint32_t i = 0; i < panel.host[Attr::DefectFramesNeeded]; ++i) {
    ImageInfo info{};
    RequireOk(panel->LoadTemporaryDefectData(i, nullptr, 0, &info));
  }
  RequireOk(panel->GenerateDefectTemplate());
  panel->Abort();
}

void CorrectInEveryWay(Panel& panel) {
  const struct {
    std::wstring name;
    uint32_t option;
    const char* calibIni = "[else]";
    const char* grIni = "";
  } ways[] = {
      {L"offset", TemplateOffset},
      {L"gain", TemplateOffset | Gain},
      {L"defect-0", kAllTemplates},
      {L"defect-1", kAllTemplates, "[defect]\nCfg_DefectMethod=1"},
      {L"defect-18", kAllTemplates, "[defect]\nCfg_DefectMethod=18"},
      {L"defect-166", kAllTemplates, "[defect]\nCfg_DefectMethod=166"},
      {L"od-ml", kAllTemplates, "[od-ml]\nCfg_EnableOdml=1\nCfg_OdmlPT_1=5\nCfg_OdmlPT_2=5"},
      {std::wstring(L"notch") + kInexact, kAllTemplates | DefectAndGrid},
      {std::wstring(L"wavelet") + kInexact, kAllTemplates | DefectAndGrid, "[else]",
       "[std]\nCfg_GrBranch=14\nCfg_GrIndependent=1"}};
  const Frame raw = panel.Expose(
      60, [](int y, int x) { return Phantom(y, x) + GridStripe(x) + (y == 210 ? 300 : 0); });
  for (const auto& way : ways) {
    panel.folder.Write(L"gr.ini", way.grIni);
    RequireOk(panel.Initialize(way.calibIni));
    RequireOk(panel.Prepare(way.option));
    panel.Push(raw);
    panel.Record(way.name);
  }
}

TEST(CrossPlatform, ContinuousPanel) {
  const auto use = [](Panel& panel) {
    FindDefectsInStoredFrames(panel);
    CorrectInEveryWay(panel);
  };
  Compare({48,
           {320, 256},
           Continuous(),
           "[defect]\nCfg_EnableDefectDetailCoordinates=1\nCfg_StdHardCut1Min2=500\n"
           "[gain]\nCfg_MaxGainPoints=3\nCfg_MaxGainFramesInPoint=2",
           RunContinuousSeries,
           use});
}

TEST(CrossPlatform, IntervalSeriesAndPairedOffset) {
  const auto calibrate = [](Panel& panel) { MakePreOffsetTemplate(panel, ImageType::Dark); };
  const auto use = [](Panel& panel) {
    EXPECT_TRUE(panel.Has(L"offset_130x110_matrix.kp"));
    panel.host[Attr::EarlyPreview] = 1;
    RequireOk(panel.Prepare(PairedOffset));
    panel.Push(panel.Expose(60, Phantom));
    panel.Record(L"early");
    panel.Push(panel.Flat(61, 0), ImageType::ExposureLine);
    panel.Record(L"paired");
  };
  Compare({72, {130, 110}, {}, "", calibrate, use});
}

void PushWithLag(Panel& panel, int line) {
  const auto dose = [=](int y, int x) { return y < line ? 4000 : 3800 - line / 20 - x / 8; };
  panel.Push(panel.Expose(line, dose), Panel::Info(ImageType::Light, line));
}

TEST(CrossPlatform, LagSeries) {
  const auto calibrate = [](Panel& panel) {
    RequireOk(panel.Prepare(DetectorPreOffset));
    RequireOk(panel->PrepareGainTemplate());
    for (int i = 0; i < 10; ++i) {
      PushWithLag(panel, 40 + 102 * i);
      RequireOk(panel->SelectGainFrame(0, i));
    }
    RequireOk(panel->GenerateGainTemplate());
  };
  const auto use = [](Panel& panel) {
    RequireOk(panel.Prepare(DetectorPreOffset | Gain));
    // The delay scales the correction, so the frames differ only when it is applied.
    for (const uint32_t delay : {100, 700}) {
      panel.host[Attr::DelayTime] = delay;
      PushWithLag(panel, 450);
      panel.Record(L"lag-" + std::to_wstring(delay) + kInexact);
    }
  };
  Compare({72, {256, 1000}, ExpLineAcquisition(ExpLineSubMode::Lag), "", calibrate, use});
}

}  // namespace
}  // namespace fpdcalib::test

int main(int argc, char** argv) {
  using namespace fpdcalib::test;
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2 || !fs::create_directories(argv[1])) {
    std::fputs("Usage: cross_platform_tests NEW_FOLDER [OTHER_RESULTS]\n", stderr);
    return 2;
  }
  ownResults = argv[1];
  if (argc > 2) otherResults = argv[2];
  return RUN_ALL_TESTS();
}
