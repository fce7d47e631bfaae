#include "platform/file.h"

#include "platform/file_system.h"
#include "platform/interceptor.h"
#include "platform/native/native.h"

namespace fpdcalib {
namespace {

using FileStep = CInterceptor::FileStep;

/// The file beside the target. Whatever goes wrong, it is closed and removed unless it has become
/// the target.
class CTemporaryFile {
 public:
  CTemporaryFile(const std::wstring& target, std::wstring_view suffix)
      : target_(target), path_(native::ToPath(target + std::wstring(suffix))) {
    if (Allowed(FileStep::Create)) {
      // Made anew, so that the bytes go into a file of its own rather than where a link or a FIFO
      // of that name would take them.
      native::Remove(path_);
      file_ = native::Open(path_, native::OpenMode::CreateNew);
    }
    onDisk_ = intact_ = file_ != nullptr;
  }

  ~CTemporaryFile() {
    file_.reset();
    if (onDisk_) native::Remove(path_);
  }

  bool IsOpen() const { return file_ != nullptr; }

  void Write(std::span<const std::byte> bytes) {
    if (!intact_ || bytes.empty()) return;
    intact_ = Allowed(FileStep::Write) &&
              std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
  }

  bool ReplaceTarget() {
    const native::Path target = native::ToPath(target_);
    const bool replaced = intact_ && Allowed(FileStep::Flush) && std::fflush(file_.get()) == 0 &&
                          native::FlushToDisk(file_.get()) && std::fclose(file_.release()) == 0 &&
                          Allowed(FileStep::Rename) && native::Replace(path_, target);
    onDisk_ = !replaced;
    // The rename cannot be taken back, and not every file system can flush a folder, so this step
    // has no say in the result.
    if (replaced) native::FlushFolderOf(target);
    return replaced;
  }

 private:
  bool Allowed(FileStep step) const { return Interceptor().AllowFileStep(step, target_); }

  const std::wstring& target_;
  native::Path path_;
  FileHandle file_;
  bool onDisk_ = false;
  bool intact_ = false;
};

}  // namespace

CInputFile::CInputFile(const std::wstring& path) {
  if (path.size() > kMaxPathLength) return;
  file_ = native::Open(native::ToPath(path), native::OpenMode::Read);
  if (file_ && !native::SizeOfRegularFile(file_.get(), size_)) file_.reset();
}

bool CInputFile::Seek(uint64_t offset) { return file_ && native::Seek(file_.get(), offset); }

bool CInputFile::Read(std::span<std::byte> bytes) {
  return file_ &&
         (bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size());
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  CInputFile file(path);
  if (!file) return std::nullopt;
  std::string content(file.Size(), '\0');
  if (!file.Read(std::as_writable_bytes(std::span(content)))) return std::nullopt;
  return content;
}

WriteStatus WriteFileAtomically(const std::wstring& path,
                                const std::function<void(const ByteSink&)>& produce,
                                std::wstring_view temporarySuffix) {
  if (path.empty() || path.size() > kMaxPathLength || IsDirectory(path)) {
    return WriteStatus::CannotCreate;
  }
  CTemporaryFile temporary(path, temporarySuffix);
  if (!temporary.IsOpen()) return WriteStatus::CannotCreate;
  produce([&](std::span<const std::byte> bytes) { temporary.Write(bytes); });
  return temporary.ReplaceTarget() ? WriteStatus::Ok : WriteStatus::WriteFailed;
}

WriteStatus WriteFileAtomically(const std::wstring& path, std::span<const std::byte> bytes,
                                std::wstring_view temporarySuffix) {
  return WriteFileAtomically(
      path, [&](const ByteSink& sink) { sink(bytes); }, temporarySuffix);
}

bool CopyFileAtomically(const std::wstring& source, const std::wstring& target) {
  const std::optional<std::string> content = ReadWholeFile(source);
  return content &&
         WriteFileAtomically(target, std::as_bytes(std::span(*content))) == WriteStatus::Ok;
}

}  // namespace fpdcalib
