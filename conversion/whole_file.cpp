#include "conversion/whole_file.hpp"

#include <algorithm>
#include <utility>

#include "conversion/os_file.hpp"

namespace Module1 {
namespace {

// The new content's file beside the target; removed again unless it was moved over it.
class PendingFile {
 public:
  explicit PendingFile(const std::string& target) : target_(target) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Discard(); }

  os::File& file() { return file_; }

  std::error_code Create() {
    Discard();
    return os::CreateBeside(target_, file_, path_);
  }

  std::error_code Replace() {
    if (const std::error_code error = os::ReplaceFile(path_, target_)) return error;
    path_.clear();
    return {};
  }

 private:
  void Discard() {
    file_.Adopt(-1);
    if (!path_.empty()) os::RemoveQuietly(path_);
    path_.clear();
  }

  std::string target_;
  std::string path_;
  os::File file_;
};

}  // namespace

FileBuffer FileBuffer::spare_;

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

FileBuffer::~FileBuffer() { Release(); }

std::error_code FileBuffer::Allocate(std::size_t capacity, FileBuffer& buffer) {
  buffer.Release();
  if (capacity == 0) return {};
  if (spare_.mapped_ >= capacity) {
    buffer = std::move(spare_);
    buffer.size_ = capacity;
    return {};
  }
  spare_.Unmap();
  char* memory = nullptr;
  if (const std::error_code error = os::MapMemory(capacity, memory)) return error;
  buffer.data_ = memory;
  buffer.size_ = buffer.mapped_ = capacity;
  return {};
}

void FileBuffer::Shrink(std::size_t size) { size_ = std::min(size, size_); }

void FileBuffer::ReleaseSpare() noexcept { spare_.Unmap(); }

void FileBuffer::Release() noexcept {
  if (this == &spare_ || mapped_ <= spare_.mapped_) {
    Unmap();
    return;
  }
  spare_.Unmap();
  spare_.data_ = std::exchange(data_, nullptr);
  spare_.mapped_ = std::exchange(mapped_, 0);
  size_ = 0;
}

void FileBuffer::Unmap() noexcept {
  if (data_ != nullptr) os::UnmapMemory(data_, mapped_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

std::optional<FileBuffer> ReadWholeFile(const std::string& path, const AskUser& ask) {
  os::File file;
  FileBuffer contents;
  if (!RunStep(path, ask, [&] { return os::OpenForInput(path, file); }) ||
      !RunStep(path, ask, [&] { return os::ReadAll(file, contents); }) ||
      !RunStep(path, ask, [&] { return file.Close(); })) {
    return std::nullopt;
  }
  return contents;
}

bool WriteWholeFile(const std::string& path, std::string_view text, const AskUser& ask) {
  PendingFile pending(path);
  // Try again writes a fresh file from the start: after a failed flush Linux has marked the
  // unwritten pages clean, so a second flush reports success for data that never reached the
  // disk. A failed write or close may have lost data the same way.
  const auto write_new_file = [&]() -> std::error_code {
    if (std::error_code error = pending.Create()) return error;
    if (std::error_code error = os::WriteAll(pending.file(), text)) return error;
    if (std::error_code error = os::FlushToDisk(pending.file())) return error;
    return pending.file().Close();
  };
  if (!RunStep(path, ask, write_new_file) ||
      !RunStep(path, ask, [&] { return pending.Replace(); })) {
    return false;
  }
  os::FlushFolderOf(path);
  return true;
}

}  // namespace Module1
