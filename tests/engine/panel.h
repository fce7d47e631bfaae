// A detector with templates whose effect can be worked out by head, for the tests of the push
// paths.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <ostream>

#include "platform/format.h"
#include "support/detector.h"
#include "support/frames.h"
#include "support/template_files.h"

namespace fpdcalib::test {

using ::testing::HasSubstr;
using ::testing::Not;

/// A 16-bit product without any behaviour of its own.
inline constexpr uint32_t kPlainProduct = 119;

inline constexpr uint32_t kOffsetGainDefect =
    CorrectOption::TemplateOffset | CorrectOption::Gain | CorrectOption::Defect;
inline constexpr uint32_t kPairedGainDefect =
    CorrectOption::PairedOffset | CorrectOption::Gain | CorrectOption::Defect;

/// What came back for a frame that should be flat.
struct Flat {
  static constexpr int kUneven = -1;

  int level;
  uint32_t flags;
  ImageType type = ImageType::Light;
  int result = 1;

  bool operator==(const Flat&) const = default;
  friend void PrintTo(const Flat& flat, std::ostream* out) {
    *out << FormatString("level %d, flags 0x%x, type 0x%x, result %d", flat.level, flat.flags,
                         flat.type, flat.result);
  }
};

/// The templates subtract 1000 (the one of the 2000 ms interval: 1200), add the base level of 100,
/// double what lies above that, and mark one pixel. So a raw 1500 becomes 600, and then 1100.
class Panel : public Detector {
 public:
  static constexpr int kBadRow = 2;
  static constexpr int kBadColumn = 5;

  /// In a smaller frame the one pixel would make its row and its column defective.
  explicit Panel(uint32_t productId = kPlainProduct, Size frameSize = {32, 24})
      : Detector(productId, frameSize) {
    folder.MakeFolder(InSubset(L""));
    WriteOffsetTemplate(Template(L"offset", L".off"), {Frame(size, 1000)});
    WriteOffsetTemplate(Template(L"offset", L"_2000.off"), {Frame(size, 1200)});
    WriteGainTemplate(Template(L"gain", L".gn"), {{Frame(size, 1100), 2100}});
    Map defects(size);
    defects(kBadRow, kBadColumn) = kMarked;
    WriteDefectTemplate(Template(L"defect", L".dft"), defects);
  }

  std::wstring Template(const wchar_t* stem, const wchar_t* ending) const {
    return folder.Path(
        InSubset(FormatWString(L"%s_%dx%d%s", stem, size.width, size.height, ending)));
  }
  void RemoveTemplate(const wchar_t* stem, const wchar_t* ending) const {
    std::filesystem::remove(ToStdPath(Template(stem, ending)));
  }

  /// The acquisition in which most products send their dark frames along.
  void UseSecondPreparation() {
    host[Attr::AcquisitionMode] = AcquisitionMode::Prepared;
    host[Attr::AcquisitionSubMode] = 1;
  }

  /// Initialize and Prepare, which must succeed; their log lines are skipped. Series will ask for
  /// no free disk space.
  void Start(uint32_t option, std::string_view calibIni = {}) {
    RequireOk(Initialize(
        "[offset]\nCfg_GenPreOffsetTmplMinSpaceMB=0\n[gain]\nCfg_GenGainTmplMinSpaceMB=0\n" +
        std::string(calibIni)));
    RequireOk(Prepare(option));
    NewLog();
  }

  ResultCode SetSize(Size to) const {
    return calibration->SetSize(to.width, to.height, 0, 0, to.width, to.height);
  }

  /// Flat, but for the marked pixel.
  Frame WithBadPixel(uint16_t level) const {
    Frame frame(size, level);
    frame(kBadRow, kBadColumn) = level + 200;
    return frame;
  }

  /// The left half at one level, the right half at another.
  Frame Halves(int left, int right) const {
    return MakeImage(size, [&](int, int x) { return x < size.width / 2 ? left : right; });
  }

  /// Pushes the frame, and sums up what came back if anything did.
  template <class TypeOrInfo = ImageType>
  std::optional<Flat> Correct(Frame frame, TypeOrInfo info = ImageType::Light) {
    const auto back = Push(std::move(frame), info);
    if (!back) return std::nullopt;
    const auto [low, high] = std::ranges::minmax(back->pixels);
    return Flat{low == high ? low : Flat::kUneven, back->info.correctionFlags, back->info.type,
                back->result};
  }
  template <class TypeOrInfo = ImageType>
  std::optional<Flat> Correct(uint16_t level, TypeOrInfo info = ImageType::Light) {
    return Correct(Frame(size, level), info);
  }

  /// Pushes the frame, and answers the pixels that came back; no pixels if none did.
  template <class TypeOrInfo = ImageType>
  Frame Corrected(const Frame& frame, TypeOrInfo info = ImageType::Light) {
    const auto back = Push(frame, info);
    return back ? Frame(ConstFrameView(back->pixels.data(), frame.GetSize())) : Frame();
  }

  /// The frame that the raw file `name` of the subset folder holds; no pixels for a wrong size.
  Frame ReadRaw(std::wstring_view name, std::optional<Size> frameSize = {}) const {
    const std::string bytes = folder.Read(InSubset(name));
    Frame frame(frameSize.value_or(size));
    if (bytes.size() != frame.Bytes().size()) return {};
    std::ranges::copy(bytes, reinterpret_cast<char*>(frame.Data()));
    return frame;
  }

  /// The lines logged since the last call, as "[level] text\n".
  std::string NewLog() {
    const std::string log = Log();
    std::string lines;
    while (logRead_ < log.size()) {
      const size_t level = log.find('[', logRead_);
      const size_t end = log.find("\r\n", level);
      lines += log.substr(level, end - level) + "\n";
      logRead_ = end + 2;
    }
    return lines;
  }

 private:
  size_t logRead_ = 0;
};

}  // namespace fpdcalib::test
