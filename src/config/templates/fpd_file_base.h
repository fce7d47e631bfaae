#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/image.h"
#include "config/templates/data_block.h"
#include "config/templates/scrambling.h"
#include "config/templates/template_file_header.h"
#include "config/templates/time_stamp.h"
#include "fpdcalib/result_code.h"
#include "platform/text.h"

namespace fpdcalib {

// The type names that tell the kinds of template file apart.
inline constexpr std::wstring_view kOffsetTypeName = L"offset";
inline constexpr std::wstring_view kKpTypeName = L"kp";
inline constexpr std::wstring_view kGainTypeName = L"gain";
inline constexpr std::wstring_view kDefectTypeName = L"defect";
inline constexpr std::wstring_view kLagTypeName = L"lag";
inline constexpr std::wstring_view kGainFramesTypeName = L"gain frames";
inline constexpr std::wstring_view kDefectFramesTypeName = L"defect frames";

/// The container of every template and stored series frame: a header and a list of blocks.
class CFpdFileBase {
 public:
  virtual ~CFpdFileBase() = default;

  /// Replaces the header and the blocks. CannotOpenFile, or FileDamaged when the file holds less
  /// than it announces or is not what the derived class needs; the content is then of no use.
  /// A block that has the right length already is filled in place.
  [[nodiscard]] ResultCode Load(const std::wstring& path);
  [[nodiscard]] ResultCode LoadFromBuffer(std::span<const std::byte> buffer);

  /// Loads the header, and fills `part` from `offset` of the first block; FileDamaged when that
  /// does not hold so much. Of an unscrambled file with one block nothing else is read.
  [[nodiscard]] ResultCode LoadPart(const std::wstring& path, uint64_t offset,
                                    std::span<std::byte> part);

  /// Replaces the file at `path`, stamped with the current time if `stampNow`. CannotOpenFile or
  /// WriteFailed leave the old file as it was.
  [[nodiscard]] virtual ResultCode Save(const std::wstring& path, bool stampNow);

  /// Saves the content as it is, without the preparations of a derived class.
  [[nodiscard]] ResultCode SaveKeepTime(const std::wstring& path) {
    return CFpdFileBase::Save(path, false);
  }

  std::vector<CDataBlock>& GetBlocks() { return blocks_; }
  const std::vector<CDataBlock>& GetBlocks() const { return blocks_; }

  /// Frame `plane` of block `block`, of the header's size; empty when the file does not hold it.
  ConstFrameView GetFrame(size_t block, size_t plane = 0) const;

  /// True for a file of that type and frame size with at least `blockCount` blocks.
  bool Holds(std::wstring_view typeName, Size size, size_t blockCount = 1) const;

  std::wstring GetTypeName() const { return AnsiToWString(header_.Get(kTypeName)); }
  void SetTypeName(std::wstring_view name) { header_.Set(kTypeName, WStringToAnsi(name)); }
  DBTimeStamp GetTimeStamp() const { return DBTimeStamp(header_.Get(kTimeStamp)); }
  void SetTimeStamp(const DBTimeStamp& time) { header_.Set(kTimeStamp, time.ToString()); }
  uint16_t GetProductId() const { return header_.Get(kProductId); }
  void SetProductId(uint16_t id) { header_.Set(kProductId, id); }
  uint16_t GetWidth() const { return header_.Get(kWidth); }
  void SetWidth(uint16_t width) { header_.Set(kWidth, width); }
  uint16_t GetHeight() const { return header_.Get(kHeight); }
  void SetHeight(uint16_t height) { header_.Set(kHeight, height); }
  Size GetSize() const { return {GetWidth(), GetHeight()}; }
  /// Not 0: the blocks are scrambled in the file. In memory they never are.
  uint16_t GetEncodedFlag() const { return header_.Get(kEncodedFlag); }
  void SetEncodedFlag(uint16_t flag) { header_.Set(kEncodedFlag, flag); }

  // The host attributes that the file was made with, each at its place in this kind of file.
  void SetBinning(uint8_t binning) { header_.Set(settings_.binning, binning); }
  void SetGainLevel(uint8_t level) { header_.Set(settings_.gainLevel, level); }
  void SetTemplateTag(uint8_t tag) { header_.Set(settings_.templateTag, tag); }

  uint16_t GetByteOrderMark() const { return header_.Get(kByteOrderMark); }
  void SetByteOrderMark(uint16_t mark) { header_.Set(kByteOrderMark, mark); }

  // Every save sets these two.
  uint32_t GetHeaderSize() const { return header_.Get(kHeaderSize); }
  void SetHeaderSize(uint32_t size) { header_.Set(kHeaderSize, size); }
  uint32_t GetDataSize() const { return header_.Get(kDataSize); }
  void SetDataSize(uint32_t size) { header_.Set(kDataSize, size); }

  // Reserved fields. They survive a load and a save.
  uint16_t GetHeaderWord98() const { return header_.Get(kWord98); }
  void SetHeaderWord98(uint16_t word) { header_.Set(kWord98, word); }
  uint16_t GetHeaderWord400() const { return header_.Get(kWord400); }
  void SetHeaderWord400(uint16_t word) { header_.Set(kWord400, word); }
  std::wstring GetHeaderText100() const { return AnsiToWString(header_.Get(kText100)); }
  void SetHeaderText100(std::wstring_view text) { header_.Set(kText100, WStringToAnsi(text)); }
  std::wstring GetHeaderText132() const { return AnsiToWString(header_.Get(kText132)); }
  void SetHeaderText132(std::wstring_view text) { header_.Set(kText132, WStringToAnsi(text)); }

 protected:
  struct SettingsLayout {
    HeaderNumber<uint8_t> binning;
    HeaderNumber<uint8_t> gainLevel;
    HeaderNumber<uint8_t> templateTag;
  };

  /// A file of `blockCount` empty blocks.
  CFpdFileBase(const SettingsLayout& settings, size_t blockCount);
  CFpdFileBase(const CFpdFileBase&) = default;
  CFpdFileBase(CFpdFileBase&&) = default;
  CFpdFileBase& operator=(const CFpdFileBase&) = default;
  CFpdFileBase& operator=(CFpdFileBase&&) = default;

  /// False, changing nothing, for a size that is empty or that the header cannot express.
  bool SetSize(Size size);

  /// Whether what was loaded is a sound file of the derived class's kind.
  virtual bool IsWellFormed() const { return true; }

  TemplateFileHeader header_;
  std::vector<CDataBlock> blocks_;

 private:
  static constexpr HeaderNumber<uint16_t> kByteOrderMark{0};
  static constexpr HeaderText kTimeStamp{2, 32};
  static constexpr HeaderText kTypeName{34, 64};
  static constexpr HeaderNumber<uint16_t> kWord98{98};
  static constexpr HeaderText kText100{100, 32};
  static constexpr HeaderText kText132{132, 256};
  static constexpr HeaderNumber<uint32_t> kHeaderSize{388};
  static constexpr HeaderNumber<uint32_t> kDataSize{392};
  static constexpr HeaderNumber<uint16_t> kBlockCount{396};
  static constexpr HeaderNumber<uint16_t> kProductId{398};
  static constexpr HeaderNumber<uint16_t> kWord400{400};
  static constexpr HeaderNumber<uint16_t> kWidth{402};
  static constexpr HeaderNumber<uint16_t> kHeight{404};
  static constexpr HeaderNumber<uint16_t> kEncodedFlag{1022};

  bool ReadHeader(const ByteSource& source, uint64_t size);
  ResultCode Read(const ByteSource& source, uint64_t size);
  void EncodeBlock(const CDataBlock& block, const ByteSink& sink) const;
  bool DecodeBlock(const ByteSource& source, CDataBlock& block) const;

  SettingsLayout settings_;
};

}  // namespace fpdcalib
