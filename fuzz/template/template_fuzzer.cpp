// The input is a template file. It is loaded as every kind, and whatever loads is used.
#include <algorithm>
#include <array>
#include <string>

#include "config/templates/common_template_file.h"
#include "config/templates/defect_template_file.h"
#include "correction/calibration_methods.h"
#include "support/frames.h"
#include "support/target.h"
#include "support/temp_folder.h"

namespace fpdcalib::fuzz {
namespace {

constexpr ResultCode kOk = ResultCode::Ok;

/// The frame size that the header names; a tiny one when the file does not load.
Size CheckContainer(const std::wstring& path, std::span<const uint8_t> bytes) {
  CCommonTemplateFile file;
  CCommonTemplateFile other;
  const ResultCode loaded = file.Load(path);
  // The result codes must match for failures as well, so a damaged file has to be refused in the
  // same way from disk and from memory.
  Expect(other.LoadFromBuffer(std::as_bytes(bytes)) == loaded, "file and buffer load alike");
  std::array<std::byte, 16> part{};
  // Tried before the result of the full load is examined, so that files which do not load as a
  // whole reach the partial reader too.
  const ResultCode partLoaded = other.LoadPart(path, 8, part);
  if (loaded != kOk) return {1, 1};

  // Compares bytes 8 to 23 of the first block. This relies on a successful partial load meaning
  // that the block exists and is that long.
  if (partLoaded == kOk) {
    Expect(std::ranges::equal(part, file.GetBlocks()[0].Bytes().subspan(8, part.size())),
           "a part is the same bytes as in the whole");
  }
  file.GetTimeStamp();
  const std::wstring copy = path + L".copy";
  // The order matters: save, load the copy into the second object, then compare. The outer
  // comparison also fails when the number of blocks differs, the inner one when a block's length
  // or bytes do.
  Expect(file.SaveKeepTime(copy) == kOk && other.Load(copy) == kOk &&
             std::ranges::equal(
                 file.GetBlocks(), other.GetBlocks(), std::ranges::equal,
                 [](const CDataBlock& block) { return block.Bytes(); },
                 [](const CDataBlock& block) { return block.Bytes(); }),
         "a saved file has the blocks that were loaded");
  return file.GetSize();
}

void CorrectAFrame(const test::TempFolder& folder, const std::string& content, Size size,
                   int productId, int defectMethod) {
  CalibValues config;
  config.defectGenConfig.Cfg_DefectMethod = defectMethod;
  CCalibrationMethods methods(/*sizelessNames=*/true, config);
  // A refused combination of size and product is an accepted outcome, not a failure.
  if (methods.SetSize({0, 0, size, size}, productId, 0) != kOk) return;
  // The same bytes are stored under all three names, so each loader also meets files of the other
  // kinds.
  for (const wchar_t* name : {L"offset.off", L"gain.gn", L"defect.fct"}) {
    folder.Write(std::wstring(L"Correct/Default/") + name, content);
  }
  // Must succeed whatever the files contain; whether each template loads is found out separately
  // below.
  Expect(methods.PrepareCorrection({}, folder.Path(), {}, true) == kOk, "the folder is found");

  Frame frame = test::RandomFrame(size, 0, UINT16_MAX);
  // Each correction runs only if its own template loaded, and all work on the same frame, so later
  // steps see the results of earlier ones.
  if (methods.LoadPreOffsetTemplate() == kOk)
    methods.ApplyOffsetCalibration(frame, frame, {}, false);
  if (methods.LoadGainTemplate() == kOk) methods.ApplyGainCalibration(frame);
  if (methods.LoadDefectTemplate(true) == kOk) methods.ApplyDefectCalibration(frame, {});
  std::wstring path = methods.RetrieveDefectTemplatePath();
  uint32_t count = 0;
  // Attempted even if the defect template did not load.
  if (methods.MergeDefectTemplates(path, folder.Path(), count) == kOk) {
    Expect(count <= size.Area(), "there are no more defects than pixels");
  }
}

}  // namespace

void Run(std::span<const uint8_t> bytes) {
  // One with three offset planes, and one that is read out in two halves.
  constexpr std::array kProducts = {128, 47};
  // 16384 pixels, such as 128 x 128. Larger frames get the container checks only, which bounds the
  // time for one input.
  constexpr size_t kMostPixels = 1 << 14;
  const test::TempFolder folder;
  const std::string content(bytes.begin(), bytes.end());
  folder.Write(L"template", content);
  const Size size = CheckContainer(folder.Path(L"template"), bytes);
  if (size.Area() > kMostPixels) return;
  for (const int productId : kProducts) {
    // The length selects defect method 0, 1 or 2, which leaves all bytes to the template: 100
    // bytes give method 1.
    CorrectAFrame(folder, content, size, productId, static_cast<int>(bytes.size() % 3));
  }
}

}  // namespace fpdcalib::fuzz
