// The input is the text of an INI file. It is read as each of the four files that the library
// knows, and rewritten.
#include <string>

#include "config/calib_config.h"
#include "config/ini_parser.h"
#include "defect/grid_parts.h"
#include "support/target.h"
#include "support/temp_folder.h"

namespace fpdcalib::fuzz {
namespace {

void ReadAsConfiguration(const test::TempFolder& folder, const std::wstring& path) {
  CalibConfig config;
  config.childDynamic = config.childGos = true;
  if (!config.Load(path, path)) return;
  Expect(config.Cfg_PreOffsetTotalFrames >= 1 && config.Cfg_MaxGainPoints >= 1 &&
             config.defectGenConfig.Cfg_DoseCount >= 1,
         "the counts that size a series are positive");

  DefectFindConfig find;
  find.SetDefaults();
  find.ReadKeys(config);
  find.size = {24, 16};
  if (InitGridParts(find, {.chipSize = {8, 8}, .workDir = folder.Path()})) DumpGridParts(find);
}

void Rewrite(const std::wstring& path) {
  ReadLastImgTimeTick(path);
  Expect(WriteIniValue(L"params", L"LastImgTimeTick", L"4711", path), "any file can be rewritten");
  Expect(ReadLastImgTimeTick(path) == L"4711", "a written value is read back");
}

}  // namespace

void Run(std::span<const uint8_t> bytes) {
  constexpr wchar_t kName[] = L"defect_grid.ini";
  const test::TempFolder folder;
  folder.Write(kName, std::string(bytes.begin(), bytes.end()));
  ReadAsConfiguration(folder, folder.Path(kName));
  Rewrite(folder.Path(kName));
}

}  // namespace fpdcalib::fuzz
