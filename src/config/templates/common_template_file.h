#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "config/templates/fpd_file_base.h"

namespace fpdcalib {

/// The kinds that consist of plain blocks: "offset", "kp", "gain frames" and "defect frames".
class CCommonTemplateFile : public CFpdFileBase {
 public:
  /// A file of one empty block. A reader needs no type name.
  explicit CCommonTemplateFile(std::wstring_view typeName = {});

  /// Sets the frame size and replaces the blocks by copies of `blocks`. InvalidArgument, changing
  /// nothing, for an empty size.
  [[nodiscard]] ResultCode SetData(Size size,
                                   std::initializer_list<std::span<const std::byte>> blocks);
  /// The same for one block, without a copy.
  [[nodiscard]] ResultCode SetData(Size size, CDataBlock block);

  /// Replaces an existing block by a copy of `bytes`; InvalidArgument when there is no such block.
  [[nodiscard]] ResultCode SetBlock(size_t index, std::span<const std::byte> bytes);

  /// For "offset" files. Also stores the frame rate that follows from it.
  void SetFramePeriod(uint32_t milliseconds);
};

/// The lag template: for each row of the frame one double per block of 128 columns.
class CLagTemplateFile : public CCommonTemplateFile {
 public:
  CLagTemplateFile() : CCommonTemplateFile(kLagTypeName) {}

  /// Modes other than 1 and 2 are stored as 0.
  void SetLagMode(int mode) { header_.Set(kLagMode, mode == 1 || mode == 2 ? mode : 0); }

  /// The lag count.
  int32_t GetLagParam1() const { return header_.Get(kLagParam1); }
  void SetLagParam1(int32_t value) { header_.Set(kLagParam1, value); }

  /// The reference level of the frames.
  int32_t GetLagParam2() const { return header_.Get(kLagParam2); }
  void SetLagParam2(int32_t value) { header_.Set(kLagParam2, value); }

 private:
  static constexpr HeaderNumber<uint8_t> kLagMode{410};
  static constexpr HeaderNumber<int32_t> kLagParam1{414};
  static constexpr HeaderNumber<int32_t> kLagParam2{418};
};

}  // namespace fpdcalib
