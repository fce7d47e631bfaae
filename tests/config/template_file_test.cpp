#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "config/templates/common_template_file.h"
#include "config/templates/defect_template_file.h"
#include "config/templates/gain_template_file.h"
#include "platform/clock.h"
#include "support/fake_system.h"
#include "support/frames.h"
#include "support/temp_folder.h"

namespace fpdcalib::test {
namespace {

using namespace std::string_literals;
using enum ResultCode;

std::span<const std::byte> BytesOf(std::string_view text) { return std::as_bytes(std::span(text)); }

/// The bytes of a template file, put together by hand.
struct RawFile {
  RawFile(std::string_view type, Size size, const std::vector<std::string>& blocks) {
    bytes.replace(0, 2, "II").replace(34, type.size(), type);
    for (const std::string& block : blocks) {
      const size_t start = bytes.size();
      bytes += std::string(16, '\0') + block;
      Put(start, 4, block.size());
    }
    Put(388, 4, 1024).Put(392, 4, bytes.size() - 1024).Put(396, 2, blocks.size());
    Put(402, 2, size.width).Put(404, 2, size.height);
  }

  RawFile& Put(size_t offset, int width, uint64_t value) {
    for (int i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<char>(value >> 8 * i);
    return *this;
  }

  RawFile& Cut(size_t count) {
    bytes.resize(bytes.size() - count);
    return *this;
  }

  std::string bytes = std::string(1024, '\0');
};

class TemplateFile : public testing::Test {
 protected:
  std::string Saved(CFpdFileBase& file, bool stampNow = false) {
    EXPECT_EQ(file.Save(path_, stampNow), Ok);
    return folder_.Read(L"file");
  }

  /// The result of loading from the disk, which must be that of loading from memory.
  ResultCode Load(CFpdFileBase& file, const RawFile& raw) {
    folder_.Write(L"file", raw.bytes);
    const ResultCode result = file.Load(path_);
    EXPECT_EQ(file.LoadFromBuffer(BytesOf(raw.bytes)), result);
    return result;
  }

  static void SetAttributes(CFpdFileBase& file) {
    file.SetProductId(0x1234);
    file.SetBinning(1);
    file.SetGainLevel(2);
    file.SetTemplateTag(3);
  }

  TempFolder folder_;
  std::wstring path_ = folder_.Path(L"file");
};

TEST_F(TemplateFile, OffsetLayout) {
  CCommonTemplateFile file(kOffsetTypeName);
  SetAttributes(file);
  file.SetFramePeriod(3);
  ASSERT_EQ(file.SetData({2, 1}, {BytesOf("abcd"), BytesOf(""), BytesOf("old")}), Ok);
  ASSERT_EQ(file.SetBlock(2, BytesOf("efgh")), Ok);
  EXPECT_EQ(file.SetBlock(3, BytesOf("x")), InvalidArgument);
  EXPECT_EQ(file.SetData({0, 1}, {BytesOf("x")}), InvalidArgument);
  RawFile raw("offset", {2, 1}, {"abcd", "", "efgh"});
  raw.Put(398, 2, 0x1234).Put(406, 1, 1).Put(407, 1, 2).Put(411, 1, 3);
  EXPECT_EQ(Saved(file), raw.Put(408, 2, 333).Put(412, 4, 3).bytes);
  file.SetFramePeriod(0);
  EXPECT_EQ(Saved(file), raw.Put(408, 2, 0).Put(412, 4, 0).bytes);
}

TEST_F(TemplateFile, LagLayout) {
  CLagTemplateFile file;
  file.SetLagMode(2);
  file.SetLagParam1(-5);
  file.SetLagParam2(70000);
  ASSERT_EQ(file.SetData({128, 1}, CDataBlock(BytesOf("12345678"))), Ok);
  RawFile raw("lag", {128, 1}, {"12345678"});
  EXPECT_EQ(Saved(file), raw.Put(410, 1, 2).Put(414, 4, 0xFFFFFFFB).Put(418, 4, 70000).bytes);
  file.SetLagMode(3);
  EXPECT_EQ(Saved(file), raw.Put(410, 1, 0).bytes);

  CLagTemplateFile loaded;
  ASSERT_EQ(Load(loaded, raw), Ok);
  EXPECT_EQ(loaded.GetLagParam1(), -5);
  EXPECT_EQ(loaded.GetLagParam2(), 70000);
}

TEST_F(TemplateFile, GainLayout) {
  CGainTemplateFile file;
  SetAttributes(file);
  file.SetOffsetBase(300);
  file.SetPlaneCount(2);
  ASSERT_EQ(file.Init({1, 2}), Ok);
  file.SetPoint(1, {5000, 4321});
  EXPECT_EQ(file.SetPlane(1, BytesOf("abcd and more")), Ok);
  EXPECT_EQ(file.SetPlane(2, BytesOf("efgh")), InvalidArgument);
  RawFile raw("gain", {1, 2}, {"\0\0\0\0abcd"s});
  raw.Put(398, 2, 0x1234).Put(406, 1, 1).Put(407, 1, 2).Put(412, 1, 3);
  EXPECT_EQ(Saved(file),
            raw.Put(408, 2, 300).Put(410, 2, 2).Put(426, 2, 5000).Put(428, 2, 4321).bytes);

  CGainTemplateFile loaded;
  ASSERT_EQ(Load(loaded, raw), Ok);
  EXPECT_EQ(loaded.GetPoint(1), (GainPoint{5000, 4321}));
  EXPECT_EQ(loaded.GetFrame(0, 1)(1, 0), 'c' + 256 * 'd');
  EXPECT_TRUE(loaded.GetFrame(0, 2).Empty());
  EXPECT_TRUE(loaded.GetFrame(1).Empty());
}

TEST_F(TemplateFile, DefectLayoutIsAnalysedBySaveButNotBySaveKeepTime) {
  Map map({3, 2});
  map(1, 2) = 1;
  const std::vector<uint8_t> rows{9, 9};
  const std::vector<uint8_t> columns{9, 9, 9};
  CDefectTemplateFile file;
  EXPECT_EQ(file.Init(map, columns, columns), InvalidArgument);
  ASSERT_EQ(file.Init(map, rows, columns), Ok);
  ASSERT_EQ(file.SaveKeepTime(path_), Ok);
  EXPECT_EQ(folder_.Read(L"file"),
            RawFile("defect", {3, 2}, {"\0\0\0\0\0\1"s, "\t\t", "\t\t\t", "\0\0\0"s}).bytes);

  ASSERT_EQ(file.Init(map, rows, columns, columns), Ok);
  SetAttributes(file);
  file.SetLineThreshold(50);
  RawFile raw("defect", {3, 2}, {"\0\0\0\0\0\xFF"s, "\0\0"s, "\0\0\0"s, "\0\0\xFF"s});
  raw.Put(398, 2, 0x1234).Put(406, 1, 1).Put(407, 1, 1).Put(408, 1, 2).Put(410, 1, 3);
  EXPECT_EQ(Saved(file), raw.Put(409, 1, 50).bytes);

  ASSERT_EQ(file.Load(path_, true), Ok);
  EXPECT_EQ(file.GetDefectCount(), 1U);
}

TEST_F(TemplateFile, TheEncodedFlagScramblesEachPayloadInTheFileOnly) {
  const Frame light = RandomFrame({9, 7}, 0, 65535, 1);
  const Frame dark = RandomFrame({9, 7}, 0, 65535, 2);
  CCommonTemplateFile file(kDefectFramesTypeName);
  file.SetEncodedFlag(1);
  ASSERT_EQ(file.SetData(light.GetSize(), {light.Bytes(), dark.Bytes()}), Ok);
  const auto scrambled = [](const Frame& frame) {
    std::string text;
    const auto sink = [&](std::span<const std::byte> bytes) {
      text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    ScrambleBuffer(frame.Bytes(), sink, BuiltInScrambleKey());
    return text;
  };
  RawFile raw("defect frames", {9, 7}, {scrambled(light), scrambled(dark)});
  EXPECT_EQ(Saved(file), raw.Put(1022, 2, 1).bytes);
  EXPECT_EQ(Frame(file.GetFrame(0)), light);

  CCommonTemplateFile loaded;
  ASSERT_EQ(Load(loaded, raw), Ok);
  EXPECT_EQ(Frame(loaded.GetFrame(1)), dark);
  EXPECT_TRUE(loaded.Holds(kDefectFramesTypeName, {9, 7}, 2));
  EXPECT_FALSE(loaded.Holds(kDefectFramesTypeName, {9, 7}, 3));
  EXPECT_FALSE(loaded.Holds(kDefectFramesTypeName, {7, 9}));
  EXPECT_FALSE(loaded.Holds(kDefectTypeName, {9, 7}));
}

TEST_F(TemplateFile, ADamagedContainerIsRefused) {
  CCommonTemplateFile file;
  EXPECT_EQ(file.Load(path_), CannotOpenFile);
  EXPECT_EQ(Load(file, RawFile("", {}, {})), Ok);
  EXPECT_TRUE(file.GetBlocks().empty());

  const auto good = [] { return RawFile("offset", {1, 1}, {"ab"}); };
  const RawFile damaged[] = {
      RawFile("", {}, {}).Cut(1),      good().Cut(1), good().Put(392, 4, 0xFFFFFFFF),  // Data size.
      good().Put(396, 2, 2),            // Block count.
      good().Put(392, 4, 0).Cut(10),    // Half a block header.
      good().Put(1024, 4, 3),           // Block length.
      good().Put(1024, 4, 0xFFFFFFF8),  // The same, wrapping 32 bits.
  };
  for (const RawFile& raw : damaged) EXPECT_EQ(Load(file, raw), FileDamaged) << &raw - damaged;
}

TEST_F(TemplateFile, AKindRefusesWhatItCannotUse) {
  const auto gain = [](int planes, size_t bytes, const char* type = "gain") {
    return RawFile(type, {1, 1}, {std::string(bytes, 'x')}).Put(410, 2, planes);
  };
  CGainTemplateFile gainFile;
  EXPECT_EQ(Load(gainFile, gain(150, 300)), Ok);
  for (const RawFile& raw :
       {gain(151, 302), gain(2, 3), gain(1, 2, "gain frames"), RawFile("gain", {1, 1}, {})}) {
    EXPECT_EQ(Load(gainFile, raw), FileDamaged);
  }

  const auto defect = [](const std::vector<std::string>& blocks, const char* type = "defect") {
    return RawFile(type, {2, 1}, blocks);
  };
  CDefectTemplateFile defectFile;
  EXPECT_EQ(Load(defectFile, defect({"mm", "r", "cc", ""})), Ok);
  for (const RawFile& raw :
       {defect({"m", "r", "cc", "ll"}), defect({"mm", "", "cc", "ll"}),
        defect({"mm", "r", "c", "ll"}), defect({"mm", "r", "cc", "l"}).Put(406, 1, 1),
        defect({"mm", "r", "cc"}), defect({"mm", "r", "cc", "ll", ""}),
        defect({"mm", "r", "cc", "ll"}, "defects")}) {
    EXPECT_EQ(Load(defectFile, raw), FileDamaged);
    EXPECT_EQ(defectFile.Load(path_, true), FileDamaged);
  }
}

TEST_F(TemplateFile, AFailedSaveKeepsTheOldFile) {
  folder_.Write(L"file", "old");
  CCommonTemplateFile file(kKpTypeName);
  FakeSystem system;
  using Step = CInterceptor::FileStep;
  for (const Step failing : {Step::Create, Step::Write, Step::Flush, Step::Rename}) {
    system.failFileStep = [&](Step step, const std::wstring&) { return step == failing; };
    EXPECT_EQ(file.Save(path_, true), failing == Step::Create ? CannotOpenFile : WriteFailed);
    EXPECT_EQ(folder_.Read(L"file"), "old");
    EXPECT_EQ(folder_.List(), std::set<std::string>{"file"});
  }
  system.failFileStep = nullptr;
  file.GetBlocks().resize(65536);
  EXPECT_EQ(file.Save(path_, true), WriteFailed);
}

TEST_F(TemplateFile, APayloadBeyondTheDataSizeIsRefusedBeforeAnyWrite) {
  folder_.Write(L"file", "old");
  CCommonTemplateFile file(kOffsetTypeName);
  // The 16 bytes of the block header take the data size to 2^32. The pages are never touched.
  std::optional<CDataBlock> huge;
  try {
    huge = CDataBlock::Uninitialized(size_t{UINT32_MAX} - 15);
  } catch (const std::bad_alloc&) {
    GTEST_SKIP() << "No address space for 4 GiB";
  }
  ASSERT_EQ(file.SetData({1, 1}, std::move(*huge)), Ok);
  FakeSystem system;
  bool touched = false;
  system.failFileStep = [&](CInterceptor::FileStep, const std::wstring&) { return touched = true; };
  EXPECT_EQ(file.Save(path_, false), WriteFailed);
  EXPECT_FALSE(touched);
  EXPECT_EQ(folder_.Read(L"file"), "old");
}

TEST_F(TemplateFile, HeaderTextsStayWithinTheirFields) {
  CCommonTemplateFile file(std::wstring(70, L't'));
  file.SetHeaderWord98(0x4141);
  file.SetHeaderText100(std::wstring(40, L'a'));
  file.SetHeaderText132(L"long text");
  file.SetHeaderText132(L"b");
  EXPECT_EQ(Saved(file).substr(34, 102),
            std::string(64, 't') + "AA" + std::string(32, 'a') + "b\0\0\0"s);
  EXPECT_EQ(file.GetTypeName(), std::wstring(64, L't'));
  EXPECT_EQ(file.GetHeaderText100(), std::wstring(32, L'a'));
}

TEST_F(TemplateFile, TheTimeStampIsRenewedOnlyOnRequest) {
  const std::string stamp = "1999-01-02 03:04:05.067";
  RawFile raw("offset", {1, 1}, {"ab"});
  raw.bytes.replace(2, stamp.size(), stamp);
  CCommonTemplateFile file;
  ASSERT_EQ(Load(file, raw), Ok);
  EXPECT_EQ(file.GetTimeStamp().ToString(), stamp);
  EXPECT_EQ(Saved(file), raw.bytes);

  const int year = LocalTimeNow().year;
  EXPECT_NEAR(DBTimeStamp(Saved(file, true).substr(2, 23)).year, year, 1);
  for (const char* malformed : {"1999-01-02 03:04:05.", "1999-01-02T03:04:05.067"}) {
    EXPECT_EQ(DBTimeStamp(malformed).ToString(), "0000-00-00 00:00:00.000");
  }
}

TEST(DataBlock, CopiesAreDeepAndResizingClears) {
  CDataBlock block(BytesOf("abc"));
  CDataBlock copy;
  copy = block;
  EXPECT_EQ(block.Write(2, BytesOf("XYZ")), 1U);
  EXPECT_EQ(block.Write(4, BytesOf("XYZ")), 0U);
  block.Resize(3);
  EXPECT_EQ(block.Values<char>()[2], 'X');
  EXPECT_EQ(copy.Values<char>()[2], 'c');
  block.Resize(4);
  EXPECT_EQ(block.Values<uint32_t>()[0], 0U);
}

}  // namespace
}  // namespace fpdcalib::test
