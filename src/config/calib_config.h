#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/geometry.h"
#include "config/calib_values.h"
#include "config/ini_parser.h"
#include "config/key_reader.h"

namespace fpdcalib {

/// What the built-in defaults depend on.
struct DetectorTraits {
  uint32_t productId = 0;
  int32_t panelKind = 0;
  Margins dummyRect{};
  Margins infoDummyRect{};
  /// Default of Cfg_EnableDefectDetailCoordinates.
  bool detailCoordinates = false;
  /// Switches the default of Cfg_EnableDoubleBadLineDefect off.
  bool keepDoubleBadLineOff = false;
};

/// The configuration of one calibration object: its values, and the two INI files they come from.
class CalibConfig : public CalibValues {
 public:
  using PassReader = std::function<void(const CKeyPass&)>;

  /// Gives every value its built-in default. The files and the fields below stay.
  void SetDefaults(const DetectorTraits& detector);

  /// Forgets both files and clears the fields below, so that the next Load reads from the disk.
  void Reset();

  /// The child section that the switches and selectors choose; null when there is none.
  const char* GetChildSectionName() const;

  /// Reads both files into memory, unless they are those already held, and takes the four switches
  /// from them. False when "calib.ini" cannot be loaded; a missing "gr.ini" is no error.
  bool LoadIniFiles(const std::wstring& calibIniPath, const std::wstring& grIniPath);

  /// Overrides the values with the keys that the files hold, then applies the limits. A null
  /// `child` stands for GetChildSectionName(). False when "calib.ini" cannot be loaded.
  bool Load(const std::wstring& calibIniPath, const std::wstring& grIniPath,
            const char* child = nullptr);

  /// Calls `readPass` for the first pass over "calib.ini" and, if `withChild` is set and there is a
  /// child section, for the second. False, without a call, when Cfg_EnableUpdateIni asks for the
  /// file on the disk and that cannot be loaded.
  bool ReadCalibIni(bool withChild, const PassReader& readPass) const;

  /// The parts of Load that fill defectGenConfig and grConfig; arguments and results as above.
  bool ReadDefectKeys(bool withChild);
  bool ReadGrKeys(bool withChild);

  /// Every load reads the files from the disk again.
  bool Cfg_EnableUpdateIni = false;

  // A child section applies when "calib.ini" has its switch on and the engine sets its selector.
  bool Cfg_EnableChildDynamic = false;
  bool Cfg_EnableChildGos = false;
  bool Cfg_EnableChildPrepAcq2 = false;
  bool childSubProduct6 = false;  ///< Needs no switch.
  bool childDynamic = false;
  bool childGos = false;
  bool childPrepAcq2 = false;

 private:
  struct HeldFile {
    std::wstring path;
    CIniParser content;
  };

  bool ReadPasses(const HeldFile& file, const char* child, const PassReader& readPass) const;

  HeldFile calibIni_;
  HeldFile grIni_;
};

}  // namespace fpdcalib
