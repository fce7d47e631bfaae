// The input chooses a product, a frame size, attributes and configuration values, and then a list
// of steps: single calls with any arguments, whole series, and damage to the files. Single calls
// alone would hardly ever finish a series.
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "interface/exposure.h"
#include "interface/scene.h"
#include "interface/settings.h"
#include "platform/file.h"
#include "platform/format.h"
#include "support/fake_system.h"
#include "support/target.h"
#include "support/template_files.h"

namespace fpdcalib::fuzz {
namespace {

using test::Attr;
using test::Detector;
using Path = std::array<wchar_t, kPathCapacity>;

/// One of each combination of product groups, and those that have rules of their own.
constexpr uint32_t kProducts[] = {48, 1,  6,  11, 12, 32, 38, 39,  41,  45,  47, 51,
                                  53, 58, 61, 72, 87, 91, 96, 104, 109, 123, 128};

// All three bytes are read whatever the kind, so the input after them keeps its meaning. Most
// kinds give sides of 1 to 36; 190 to 231 give at most 6, except 200, which gives sizes at the lag
// minimum; 232 to 239 give at most 140. From 240 on the width comes from the list: a width byte of
// 10 picks 260.
Size ChooseSize(Input& input) {
  const int kind = input.Byte();
  const int width = input.Byte();
  const int height = input.Byte();
  if (kind == 200) return {kLeastLagSize.width + width % 4, kLeastLagSize.height + height % 4};
  // Wide enough for lag blocks, for tile seams and for the centred read-out chips.
  if (kind >= 240)
    return {std::array{128, 129, 260, 300, 751, 760, 1513, 2448}[width % 8], 1 + height % 9};
  const int limit = kind >= 232 ? 140 : kind >= 190 ? 6 : 36;
  return {1 + width % limit, 1 + height % limit};
}

/// Whether `result` is Ok. It must be a code of the interface.
bool Succeeds(ResultCode result) {
  static const std::set<uint32_t> kCodes = {0,  2,  5,  6,    7,    11,   14,   15,
                                            20, 37, 38, 3001, 3002, 3003, 3005, 3006};
  Expect(kCodes.contains(static_cast<uint32_t>(result)), "the result is a documented code");
  return result == ResultCode::Ok;
}

// One fuzzing run: a detector on a fake system, with the input deciding every choice. The
// constructor sets up a plausible starting state, then each Step runs one action on whatever the
// earlier ones left. Refusals by the library are normal and only their codes are checked, so most
// actions carry on after them.
class Session {
 public:
  explicit Session(Input& input)
      : input_(input), detector_{input.Pick(kProducts), ChooseSize(input)}, scene_(input, size_) {
    system_.vectorCode = !input.OneIn(4);
    system_.tickCount = 100'000;
    // Attributes and configuration are written before Initialize, so that it meets them.
    ChooseAcquisition(input, detector_);
    for (int count = input.Between(0, 7); count > 0; --count) ChangeHost();
    WriteConfiguration(input, detector_);
    // Some runs leave the object uninitialized, so that the steps also reach it in that state.
    if (input.OneIn(64)) return;
    Initialize();
    Prepare(0);
    // With templates in place, corrections can run without a finished series before them.
    if (!input.OneIn(4)) PlantTemplates();
    // Large frames get only a few steps, so a size that suits the lag template has its series run
    // here instead of waiting for a lucky draw.
    if (size_.height >= kLeastLagSize.height) GainSeries();
    if (!input.OneIn(4)) return;
    // These folders exist here without any series having made them.
    for (const wchar_t* folder : {L"stepimg", L"testghost", L"dftgain"}) {
      detector_.folder.MakeFolder(Detector::InSubset(folder));
    }
  }

  // Keeps slow runs short: a frame of 60 by 60 gets up to ten steps, one of 64 by 64 only three.
  int StepLimit() const { return detector_.size.Area() > 4000 ? 3 : 10; }

  // Repeated entries are drawn more often; Correct holds three of the twenty. Adding or moving an
  // entry changes what existing inputs do.
  void Step() {
    using S = Session;
    (this->*input_.Pick(
                {&S::Correct,        &S::Correct,         &S::Correct,         &S::PreOffsetSeries,
                 &S::GainSeries,     &S::DefectSeries,    &S::DefectSeries,    &S::GridSeries,
                 &S::PlantTemplates, &S::PushAnything,    &S::PushAnything,    &S::PushPreview,
                 &S::CallPlain,      &S::CallWithNumbers, &S::CallWithBuffers, &S::ChangeHost,
                 &S::ChangeMode,     &S::Reconfigure,     &S::DamageFile,      &S::Hinder}))();
  }

 private:
  void Initialize() {
    Succeeds(detector_.Initialize(std::nullopt));
    // Buffers are sized by `size_`, so it has to follow the size given to the object.
    size_ = detector_.size;
    Succeeds(detector_->SetLogLevel(input_.Pick({4, 4, 3, 0})));
  }

  // Chooses one source of offset correction, or none with 0.
  uint32_t ChooseOffset() {
    using namespace CorrectOption;
    return input_.Pick({TemplateOffset, PairedOffset, 0U, DetectorPreOffset, DetectorPostOffset});
  }

  ImageInfo ChooseInfo() {
    ImageInfo info{};
    info.exposureLine = static_cast<uint16_t>(input_.Number());
    info.exposureStatus = static_cast<uint8_t>(input_.Pick({0, 1, 2, 3, 4, 5, 255}));
    // One number fills all three fields, so they are always equal within a frame.
    info.timeTick = info.ghostTime = info.frameNumber = input_.Number();
    info.hasTavikCoefficient = input_.OneIn(2);
    // Includes values that are not finite, and one so large that arithmetic with it can overflow
    // to infinity.
    info.tavikCoefficient = input_.Pick({0.5, 0.0, -3.0, 1e300, double{NAN}, double{-INFINITY}});
    return info;
  }

  /// Under the sanitizers, starting the filters' threads takes far longer than their work, which
  /// the caller does when they are refused.
  template <class Work>
  void SparingThreads(Work work) {
    // The limit is put back afterwards, so one chosen by Hinder survives: 3 before the work is 3
    // again after it, even if the work itself ran with 0.
    const int threadsLeft = system_.threadsLeft;
    if (!filtersGetThreads_) system_.threadsLeft = 0;
    work();
    system_.threadsLeft = threadsLeft;
  }

  void Prepare(uint32_t option) {
    SparingThreads([&] { Succeeds(detector_.Prepare(option)); });
  }

  void Expose(int dose, const ImageInfo& info) {
    const Frame light = scene_.Shoot(dose);
    // The namespace is needed, since the plain name would find this member. The dark frame is
    // always offered; the called function decides from product and mode whether and when to push
    // it.
    SparingThreads([&] { fuzz::Expose(detector_, light, scene_.Shoot(0), info); });
  }

  void Correct() {
    uint32_t option = ChooseOffset();
    using namespace CorrectOption;
    // Each bit is drawn separately, so corrections are also combined with templates that do not
    // exist.
    for (const uint32_t bit : {Gain, Defect, DefectAndGrid, OdMlFinish}) {
      if (!input_.OneIn(3)) option |= bit;
    }
    Prepare(option);
    // All exposures of this step share one set of information, so their time ticks do not advance.
    const ImageInfo info = ChooseInfo();
    for (int count = input_.Pick({1, 1, 2, 6}); count > 0; --count) {
      Expose(input_.Pick({5000, 0, 0, 20000, 65535}), info);
    }
  }

  void PreOffsetSeries() {
    // The offset template is what this series makes, so it is not asked for during it.
    Prepare(ChooseOffset() & ~CorrectOption::TemplateOffset);
    if (!Succeeds(detector_->PreparePreOffsetTemplate())) return;
    auto& host = detector_.host;
    for (int round = 0; round < 9; ++round) {
      // Every type is offered in each round, so the series can advance whichever one the product
      // counts. There are at most nine rounds, or 27 frames.
      for (const ImageType type : {ImageType::Dark, ImageType::Light, ImageType::ExposureLine}) {
        detector_.Push(scene_.Shoot(0), type);
      }
      if (host[Attr::PreOffsetFramesAcquired] >= host[Attr::PreOffsetFramesNeeded]) break;
    }
    // Called even when the series is still short, which tests generation from too few frames.
    Succeeds(detector_->GeneratePreOffsetTemplate());
    detector_->EndGeneration();
  }

  /// Up to three dose points of two frames, or the frames of the lag template.
  void GainSeries() {
    Prepare(ChooseOffset());
    if (!Succeeds(detector_->PrepareGainTemplate())) return;
    // The library decides which series this is; the number of frames it asks for after preparation
    // tells them apart.
    const bool lag = detector_.host[Attr::GainFramesNeeded] == kLagFrameCount;
    ImageInfo info = ChooseInfo();
    for (int index = 0; index < (lag ? kLagFrameCount : 6); ++index) {
      // Without lag, indices 0 to 5 give points 0, 0, 1, 1, 2, 2 at doses of 4000, 8000 and 12000,
      // and frames 0 and 1 within each point.
      const int point = lag ? 0 : index / 2;
      // Moves the exposure line on with every frame, so no two frames of the lag series share one.
      if (lag) info.exposureLine = kLagEdgeRows + index * (kLagLineSpacing + 1);
      Expose(4000 * (point + 1), info);
      // A refusal ends the selection, but generation is still tried with what was accepted.
      if (!Succeeds(detector_->SelectGainFrame(point, lag ? index : index % 2))) break;
    }
    Succeeds(detector_->GenerateGainTemplate());
  }

  void DefectSeries() {
    Prepare(ChooseOffset());
    if (!Succeeds(detector_->PrepareDefectTemplate())) return;
    const ImageInfo info = ChooseInfo();
    for (int index = 0; index < 12; ++index) {
      // The doses are 3000, 6000 and then 9000 for the remaining frames.
      Expose(3000 * std::min(index + 1, 3), info);
      if (!Succeeds(detector_->SelectDefectFrame(index))) break;
    }
    // The stored frames are replaced or a file is damaged between the last selection and
    // generation, so generation cannot rely on what the object wrote.
    if (input_.OneIn(8)) ReplaceStoreByRawFrames();
    if (input_.OneIn(8)) DamageFile();
    Succeeds(detector_->GenerateDefectTemplate());
  }

  void ReplaceStoreByRawFrames() {
    const test::TempFolder& folder = detector_.folder;
    std::filesystem::remove_all(test::ToStdPath(folder.Path(Detector::InSubset(L"dftframes"))));
    // Writes four pairs of bare pixel data: light frames at doses 3000 to 12000, each with a dark
    // frame of the same number.
    for (int number = 1; number <= 4; ++number) {
      for (const auto& [kind, dose] :
           {std::pair(L"dftlight", 3000 * number), std::pair(L"dftdark", 0)}) {
        const Frame frame = scene_.Shoot(dose);
        folder.Write(Detector::InSubset(FormatWString(L"%s/%d.raw", kind, number)),
                     {reinterpret_cast<const char*>(frame.Data()), frame.Bytes().size()});
      }
    }
  }

  // Nothing returns early here: the frame and the generation follow even when the preparation was
  // refused.
  void GridSeries() {
    Succeeds(detector_->PrepareGridTemplate());
    Expose(5000, ChooseInfo());
    Succeeds(detector_->GenerateGridTemplate());
    detector_->EndGeneration();
  }

  /// Sound files with any content, wherever the object looks for them.
  void PlantTemplates() {
    // Asks the object for the path through the given member function and writes only when it gets
    // one, so the files land where the present product, mode and subset expect them.
    const auto plant = [&](auto retrieve, const auto& write) {
      Path path{};
      if (Succeeds((*detector_.calibration.*retrieve)(path.data()))) write(path.data());
    };
    const Frame dark = scene_.Shoot(0);
    std::vector<test::GainPlane> points;
    for (int count = input_.Pick({1, 1, 2, 4}); count > 0; --count) {
      // Counting down makes the regular doses rise: a count of 4 gives 4000, 5333, 8000 and 16000.
      // The other draws put in any dose, also out of order.
      const int dose = input_.OneIn(4) ? input_.Word() : 16000 / count;
      points.push_back({scene_.Shoot(dose), static_cast<uint16_t>(dose)});
    }
    const bool lowerHalf = detector_.host[Attr::SplitReadout] != 0;
    const Map defects = ChooseDefects(input_, detector_.size);
    try {
      plant(&ICalibration::RetrievePreOffsetTemplatePath, [&](const std::wstring& path) {
        test::WriteOffsetTemplate(path, {dark, dark, dark});
        // A path with this ending gets a second file beside it: for `a_matrix.kp` that is
        // `a_2000.off`.
        if (const size_t at = path.rfind(L"_matrix.kp"); at != std::wstring::npos) {
          test::WriteOffsetTemplate(path.substr(0, at) + L"_2000.off", {dark});
        }
      });
      plant(&ICalibration::RetrieveGainTemplatePath,
            [&](const std::wstring& path) { test::WriteGainTemplate(path, points); });
      plant(&ICalibration::RetrieveDefectTemplatePath, [&](const std::wstring& path) {
        CDefectTemplateFile file;
        using Flags = std::vector<uint8_t>;
        file.SetLineThreshold(input_.Pick<uint8_t>({60, 95, 100, 20}));
        // The flags for the lower half stay empty unless the read-out is split.
        test::RequireOk(file.Init(defects, Flags(defects.Height()), Flags(defects.Width()),
                                  Flags(lowerHalf ? defects.Width() : 0)));
        test::RequireOk(file.Save(path, true));
      });
      plant(&ICalibration::RetrieveLagTemplatePath, [&](const std::wstring& path) {
        CLagTemplateFile file;
        // Holds one coefficient per row and lag block. Integer division drops a partial block, so
        // a frame narrower than one block gets an empty table.
        const std::vector table(dark.Height() * (dark.Width() / kLagBlockWidth),
                                input_.Pick({0.01, -1.0, 1e300, double{NAN}}));
        test::RequireOk(file.SetData(dark.GetSize(), {std::as_bytes(std::span(table))}));
        test::RequireOk(file.Save(path, true));
      });
    } catch (const std::runtime_error&) {
      // An earlier step has filled the disk.
    }
  }

  void PushAnything() {
    using enum ImageType;
    ImageInfo info = ChooseInfo();
    info.type = input_.Pick({Light, Dark, ExposureLine, GhostDark, PreExposure, PreviewInformation,
                             Preview, Raw, ImageType{0}});
    // Three of the values spoil the call: 1 passes no pixels, 2 a frame one column too wide, and 3
    // no information. The others leave the arguments sound.
    const int flaw = input_.Between(0, 15);
    if (flaw == 1) return detector_->PushImage(nullptr, 0, &info);
    const Size size = flaw == 2 ? Size{size_.width + 1, size_.height} : size_;
    Frame frame = test::RandomFrame(size, 0, input_.Word());
    // Kept for the comparison after the call, which must leave the caller's pixels unchanged.
    const Frame before = frame;
    SparingThreads([&] {
      detector_->PushImage(frame.Data(), frame.Bytes().size(), flaw == 3 ? nullptr : &info);
    });
    Expect(frame == before, "the host's frame is not written");
  }

  void PushPreview() {
    const int scale = input_.Between(1, 4);
    // The lower limit matters for tiny frames: a width of 3 at scale 4 would otherwise be 0.
    const Size size{std::max(size_.width / scale, 1), std::max(size_.height / scale, 1)};
    // The preview's size is announced through the attributes before the frame is pushed.
    detector_.host[Attr::PreviewWidth] = size.width;
    detector_.host[Attr::PreviewHeight] = size.height;
    ImageInfo info = ChooseInfo();
    info.type = ImageType::Preview;
    detector_.Push(test::RandomFrame(size, 0, input_.Word()), info);
  }

  void CallPlain() {
    using I = ICalibration;
    I& object = *detector_.calibration;
    // These two return nothing, so they cannot go through the check of the result below.
    if (input_.OneIn(6)) return (object.*input_.Pick({&I::Abort, &I::EndGeneration}))();
    Succeeds((object.*input_.Pick({&I::PreparePreOffsetTemplate, &I::GeneratePreOffsetTemplate,
                                   &I::PrepareGainTemplate, &I::GenerateGainTemplate,
                                   &I::PrepareDefectTemplate, &I::GenerateDefectTemplate,
                                   &I::PrepareGridTemplate, &I::GenerateGridTemplate,
                                   &I::PrepareLagTemplate, &I::SelectLagFrame,
                                   &I::GenerateLagTemplate, &I::UnsupportedOperation}))());
  }

  void CallWithNumbers() {
    const int call = input_.Between(0, 5);
    // Both numbers are drawn even for calls that use one or none, so each call consumes the input
    // in the same way.
    const int32_t a = input_.Number();
    const int32_t b = input_.Number();
    if (call == 0) detector_->SelectGainFrame(a, b);  // May answer a count.
    if (call == 1) Succeeds(detector_->SelectDefectFrame(a));
    if (call == 2) Succeeds(detector_->ClearDosePoint(a));
    if (call == 3) Succeeds(detector_->PrepareCorrection(a));
    if (call == 4) Succeeds(detector_->SetLogLevel(a));
    // Larger frames are legal, but slow.
    const bool slow = std::max(a, b) <= kMaxFrameSide && int64_t{a} * b > 1 << 15;
    // Up to 32768 pixels are tried, such as 256 by 128. Sides above the maximum do not count as
    // slow, so they are passed on as well. `size_` changes only on success, because later buffers
    // depend on it.
    if (call == 5 && !slow && Succeeds(detector_->SetSize(a, b, 0, 0, a, b))) size_ = {a, b};
  }

  void CallWithBuffers() {
    const int32_t number = input_.Number();
    Frame frame = test::RandomFrame(size_, 0, UINT16_MAX);
    uint16_t* const pixels = input_.OneIn(8) ? nullptr : frame.Data();
    ImageInfo info{};
    // Starts as an empty string, so it can be read even if no call fills it.
    Path path{};
    uint32_t count = 0;
    Succeeds(detector_->LoadTemporaryDefectData(number, pixels, frame.Bytes().size(), &info));
    // This call takes no byte count, so the buffer must hold a frame of exactly the object's size.
    Succeeds(detector_->ApplyDefectCalibration(pixels, number));
    Succeeds(detector_->RetrieveGridTemplatePath(path.data()));
    Succeeds(detector_->RetrieveDefectTemporaryFilePath(path.data()));
    Succeeds(detector_->RetrieveDefectTemplatePath(path.data()));
    if (input_.OneIn(2)) {
      const auto overlay =
          FormatWString(L"%s_%dx%d.dft", L"factory_defect", size_.width, size_.height);
      // Offers a copy of the defect template under the factory name, so that the merge has two
      // files to join. There may be no template to copy, so a failure is ignored.
      std::ignore =
          CopyFileAtomically(path.data(), detector_.folder.Path(Detector::InSubset(overlay)));
    }
    Succeeds(detector_->MergeDefectTemplates(path.data(), &count));
  }

  void ChangeHost() { ChangeAttribute(input_, detector_.host); }

  void ChangeMode() {
    // The product changes under a living object, without a new Initialize.
    if (input_.OneIn(2)) detector_.host[Attr::ProductId] = input_.Pick(kProducts);
    ChooseAcquisition(input_, detector_);
  }

  // Files change first and the object is initialized again only sometimes, so it also works on
  // with settings that no longer match the folder.
  void Reconfigure() {
    detector_.folder.MakeFolder(input_.Pick({L"Correct/Default/stepimg/time", L"NML"}));
    if (input_.OneIn(4)) WriteConfiguration(input_, detector_);
    if (input_.OneIn(4)) RemoveFile(detector_.folder.Path(L"calib.ini"));
    if (input_.OneIn(2)) {
      const ResultCode result = detector_.Initialize(std::nullopt);
      // After a failed call the old size is kept.
      if (Succeeds(result)) size_ = detector_.size;
    }
    // The last name leads out of the subset's parent folder and ends like a file, to test how
    // names are handled.
    Succeeds(detector_->SwitchSubset(input_.Pick({L"", L"", L"other", L"../calibration.log"})));
  }

  /// Cuts one file short, or changes two bytes of its header or its data.
  void DamageFile() {
    namespace fs = std::filesystem;
    const fs::path root = test::ToStdPath(detector_.folder.Path());
    // The set sorts the names. Directory iteration has no specified order, and without sorting the
    // same input could damage a different file on another run.
    std::set<std::wstring> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) names.insert(entry.path().lexically_relative(root).wstring());
    }
    if (names.empty()) return;
    const std::wstring name = input_.Pick(std::vector(names.begin(), names.end()));
    std::string bytes = detector_.folder.Read(name);
    constexpr size_t kHeaderNumbers = 388;
    const size_t place = input_.OneIn(2) ? input_.Word() : kHeaderNumbers + input_.Between(0, 40);
    const auto value = static_cast<uint16_t>(input_.Number());
    // If two bytes no longer fit, the file is cut instead: 100 bytes with place 99 become 99. A
    // place beyond the end leaves the content as it is.
    if (input_.OneIn(4) || place + sizeof value > bytes.size()) {
      bytes.resize(std::min(place, bytes.size()));
    } else {
      std::memcpy(&bytes[place], &value, sizeof value);
    }
    detector_.folder.Write(name, bytes);
  }

  void Hinder() {
    // Lifts an earlier file failure first, so a full disk does not last for the whole run.
    system_.failFileStep = nullptr;
    if (input_.OneIn(4)) system_.FillDisk(input_.Pick({L"", L".dft", L".bak", L".txt"}));
    system_.threadsLeft = input_.Pick({INT_MAX, 0, 3});
  }

  Input& input_;
  // Declared before the detector, so it exists before it and outlives it. The order of these
  // members also fixes the order in which their initializers read the input.
  test::FakeSystem system_;
  Detector detector_;
  /// The object's frame size, which buffers without a byte count must have.
  Size size_ = detector_.size;
  Scene scene_;
  // Most runs refuse threads to the filters; this draw lets a few have them.
  bool filtersGetThreads_ = input_.OneIn(24);
};

}  // namespace

// The same bytes always lead to the same steps. The input must outlive the session, which holds a
// reference to it, and the run ends early once the bytes are used up.
void Run(std::span<const uint8_t> bytes) {
  Input input(bytes);
  Session session(input);
  for (int step = 0; step < session.StepLimit() && !input.Empty(); ++step) session.Step();
}

}  // namespace fpdcalib::fuzz
