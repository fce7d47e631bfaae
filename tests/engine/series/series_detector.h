// A detector for the tests of the series, and a reader for the files that they write.
#pragma once

#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/detector.h"
#include "support/frames.h"
#include "support/template_files.h"

namespace fpdcalib::test {

using Attributes = std::map<Attr, uint32_t>;
using Pixels = std::vector<uint16_t>;
/// Values by their offset in the header.
using HeaderFields = std::map<size_t, uint32_t>;

/// The bytes that are not 0 when `fields` are written little-endian.
inline HeaderFields BytesOf(const HeaderFields& fields) {
  HeaderFields bytes;
  for (auto [offset, value] : fields) {
    for (size_t at = offset; value != 0; ++at, value >>= 8) {
      if ((value & 0xFF) != 0) bytes[at] = value & 0xFF;
    }
  }
  return bytes;
}

/// The frames' pixels, one frame after another.
inline Pixels PixelsOf(std::initializer_list<Frame> frames) {
  Pixels all;
  for (const Frame& frame : frames) {
    all.insert(all.end(), frame.Pixels().begin(), frame.Pixels().end());
  }
  return all;
}

/// A template file, read by its documented layout rather than by the library. Reading beyond its
/// end throws.
class StoredFile {
 public:
  explicit StoredFile(std::string bytes) : bytes_(std::move(bytes)) {}

  template <class T>
  T At(size_t offset) const {
    return Read<T>(offset, sizeof(T)).front();
  }
  std::string TypeName() const { return Read<char>(34, 64).data(); }
  int BlockCount() const { return At<uint16_t>(396); }

  /// The header's bytes from the product id on, as BytesOf gives them.
  HeaderFields Settings() const {
    HeaderFields fields;
    for (size_t offset = 398; offset < 1024; ++offset) fields[offset] = At<uint8_t>(offset);
    return BytesOf(fields);
  }

  template <class T = uint16_t>
  std::vector<T> Block(int index = 0) const {
    size_t start = 1024;
    for (int i = 0; i < index; ++i) start += 16 + At<uint32_t>(start);
    return Read<T>(start + 16, At<uint32_t>(start));
  }

 private:
  template <class T>
  std::vector<T> Read(size_t offset, size_t byteCount) const {
    if (offset + byteCount > bytes_.size()) throw std::out_of_range("the file is missing or short");
    std::vector<T> values(byteCount / sizeof(T));
    if (!values.empty()) std::memcpy(values.data(), &bytes_[offset], values.size() * sizeof(T));
    return values;
  }

  std::string bytes_;
};

/// A Detector that starts out initialised and asks for no free disk space. File names are relative
/// to the subset folder.
class SeriesDetector : public Detector {
 public:
  SeriesDetector(uint32_t productId, Size frameSize, const Attributes& attributes = {},
                 const std::string& calibIni = {})
      : Detector(productId, frameSize) {
    for (const auto& [id, value] : attributes) host[id] = value;
    RequireOk(Initialize(
        "[offset]\nCfg_GenPreOffsetTmplMinSpaceMB=0\n[gain]\nCfg_GenGainTmplMinSpaceMB=0\n"
        "[defect]\nCfg_GenDefectTmplMinSpaceMB=0\n" +
        calibIni));
  }

  /// Gives every attribute that a header records a value of its own.
  void SetHeaderAttributes() {
    host[Attr::Binning] = 3;
    host[Attr::GainLevel] = 7;
    host[Attr::TemplateTag] = 9;
    host[Attr::FramePeriod] = 40;
  }

  /// The settings of a gain template of one dose point, after SetHeaderAttributes.
  HeaderFields GainHeader(uint32_t target) {
    return BytesOf({{398, host[Attr::ProductId]},
                    {402, size.width},
                    {404, size.height},
                    {406, 3},
                    {407, 7},
                    {408, 100},
                    {410, 1},
                    {412, 9},
                    {422, 5000},
                    {424, target}});
  }

  /// A frame in which no two pixels are alike: `level` plus the pixel's index.
  Frame Ramp(int level) const {
    return MakeImage(size, [&](int y, int x) { return level + y * size.width + x; });
  }

  std::wstring Path(std::wstring_view name) const { return folder.Path(InSubset(name)); }
  bool Has(std::wstring_view name) const { return folder.Has(InSubset(name)); }
  std::string Read(std::wstring_view name) const { return folder.Read(InSubset(name)); }
  void Write(std::wstring_view name, std::string_view bytes) const {
    folder.Write(InSubset(name), bytes);
  }
  StoredFile Stored(std::wstring_view name) const { return StoredFile(Read(name)); }

  /// True when the log has that whole line, from its level on.
  bool Logged(const std::string& line) const {
    return Log().find(" " + line + "\r\n") != std::string::npos;
  }
};

inline Attributes Continuous() { return {{Attr::ModeWord, ModeWord::Continuous}}; }

/// The acquisition in which most products pair each light frame with a dark frame.
inline Attributes PairedAcquisition() {
  return {{Attr::AcquisitionMode, AcquisitionMode::Prepared},
          {Attr::AcquisitionSubMode, 1},
          {Attr::DelayTime, 300}};
}

inline Attributes ExpLineAcquisition(uint32_t subMode) {
  return {{Attr::AcquisitionMode, AcquisitionMode::ExposureLine},
          {Attr::ExpLineSubMode, subMode},
          {Attr::IntegrationTime, 35},
          {Attr::DelayTime, 300}};
}

}  // namespace fpdcalib::test
