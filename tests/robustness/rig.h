#pragma once

#include <map>
#include <string>
#include <vector>

#include "robustness/fault.h"
#include "robustness/panels.h"
#include "support/detector.h"

namespace fpdcalib::test {

/// By name below the work folder.
using Files = std::map<std::wstring, std::string>;

/// Thrown for a result other than Ok, and for a frame that comes back with result 0.
struct Refusal : std::exception {
  explicit Refusal(ResultCode result) : code(result) {}
  ResultCode code;
};

/// A host that drives one panel, and the stages of its work. A stage can be run again after a
/// Refusal, and gives the same frames and files every time.
class Rig final : private ICalibrationHost {
 public:
  explicit Rig(const Panel& panel);
  ~Rig() { Destroy(); }

  void Destroy();
  /// Creates the object too, unless there is one.
  void Initialize();
  void ReadConfigurationAgain();
  void CollectDarks();
  void GeneratePreOffset() { Call(&ICalibration::GeneratePreOffsetTemplate); }
  void CollectFlatFields();
  void GenerateGain() { Call(&ICalibration::GenerateGainTemplate); }
  void CollectDefectFrames();
  void GenerateDefects() { Call(&ICalibration::GenerateDefectTemplate); }
  void MakeGridTemplate();
  /// All the series above.
  void Calibrate();
  /// Asks for every correction.
  void Prepare();
  void TakeImage() { Expose(3000, panel_.size.height / 2); }
  /// Prepares, and leaves another exposure in the object's frames.
  void TakeOtherImage();
  void PrepareAndTakeImage();
  /// The operations beside the series and the push paths.
  void UseTheRest();
  /// Replaces the object by a prepared one, which has yet to start the threads of its pool.
  void Restart();
  void Abort();

  /// What is in the subset folder, without the time stamps.
  Files ReadFiles() const;
  void RemoveStoredFrames() const;
  void RestoreFiles(const Files& files) const;
  /// The lines since the last call.
  std::string TakeLog();

  /// The pixels of every good frame that has come back.
  std::vector<std::vector<uint16_t>> frames;
  /// Shifts the dark level, the gains and the defects, and so changes every template.
  int age = 0;
  uint32_t logLevel = 2;

 private:
  template <class... Parameters, class... Arguments>
  void Call(ResultCode (ICalibration::*operation)(Parameters...), Arguments... arguments) {
    const ResultCode result = (InLibrary(), (*detector_.calibration.*operation)(arguments...));
    if (result != ResultCode::Ok) throw Refusal(result);
  }
  void PrepareCorrection(uint32_t option);
  Frame Shoot(int dose, int exposureLine = kNoExposureLine) const;
  void Expose(int dose, int exposureLine = kNoExposureLine);

  void ReceiveImage(uint8_t result, uint16_t* image, uint32_t bytes, ImageInfo* info,
                    uint8_t flag) override;
  void GetAttribute(HostAttribute id, AttributeRecord* record) override;
  void RequestFrame(uint32_t value, RequestKind kind) override;
  void SetAttribute(HostAttribute id, AttributeRecord* record) override;

  const Panel panel_;
  Detector detector_;
  const std::wstring workDir_ = detector_.folder.Path();
  bool frameFailed_ = false;
  bool frameRequested_ = false;
};

}  // namespace fpdcalib::test
