#include "conversion/whole_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <utility>

namespace Module1 {
namespace {

// Larger single reads are cut short by the kernel anyway.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
constexpr std::size_t kWriteChunk = std::size_t{8} << 20;

std::error_code LastError() { return {errno, std::system_category()}; }

class FileErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "file"; }
  std::string message(int) const override { return "Not a regular file"; }
};

// Pipes, devices and sockets are refused: reading them could block or never end.
std::error_code NotRegularFileError() {
  static const FileErrorCategory category;
  return {1000, category};
}

// Owns one open file descriptor.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    // Reached only when a step has already failed and been reported; nothing more to say.
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  void Adopt(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

  // Linux releases the descriptor even when close reports an error, so a retry has nothing
  // left to close and succeeds.
  std::error_code Close() {
    if (fd_ < 0) return {};
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 || errno == EINTR ? std::error_code{} : LastError();
  }

 private:
  int fd_ = -1;
};

std::error_code OpenForInput(const std::string& path, FileDescriptor& file) {
  // Non-blocking, so that opening a pipe with no writer cannot hang; refused below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return LastError();
  file.Adopt(fd);
  return {};
}

std::error_code ReadAll(const FileDescriptor& file, FileBuffer& contents) {
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return LastError();
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(status.st_mode)) return NotRegularFileError();

  if (const std::error_code error = FileBuffer::Allocate(status.st_size, contents)) return error;
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t got = ::pread(file.get(), contents.data() + done,
                                std::min(contents.size() - done, kMaxTransfer), done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (got == 0) break;  // the file shrank since its length was asked
    done += got;
  }
  contents.Shrink(done);
  return {};
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// The new content's file beside the target; removed again unless it was renamed over it.
class PendingFile {
 public:
  explicit PendingFile(const std::string& target) : target_(target) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Discard(); }

  FileDescriptor& file() { return file_; }

  std::error_code Create() {
    Discard();
    struct stat existing {};
    bool keep_mode = false;
    if (::lstat(target_.c_str(), &existing) == 0) {
      keep_mode = S_ISREG(existing.st_mode);
    } else if (errno != ENOENT) {
      return LastError();
    }

    const std::string base =
        FolderOf(target_) + "/." + std::filesystem::path(target_).filename().string() + ".";
    auto seed = static_cast<unsigned long long>(
                    std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<unsigned long long>(::getpid()) << 32);
    for (int attempt = 0;; ++attempt) {
      std::string candidate = base + std::to_string(seed++ % 1000000000ULL);
      const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        file_.Adopt(fd);
        path_ = std::move(candidate);
        break;
      }
      if (errno != EEXIST || attempt == 100) return LastError();
    }
    if (keep_mode && ::fchmod(file_.get(), existing.st_mode & 07777) != 0) return LastError();
    return {};
  }

  std::error_code Rename() {
    if (::rename(path_.c_str(), target_.c_str()) != 0) return LastError();
    path_.clear();
    return {};
  }

 private:
  void Discard() {
    file_.Adopt(-1);
    // Only after a failure the user was told of; a stray hidden file cannot harm the target.
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }

  std::string target_;
  std::string path_;
  FileDescriptor file_;
};

// Goes on from `written`, so that a retried write does not start over.
std::error_code WriteAll(const FileDescriptor& file, std::string_view text, std::size_t& written) {
  while (written < text.size()) {
    const ssize_t put = ::pwrite(file.get(), text.data() + written,
                                 std::min(text.size() - written, kWriteChunk), written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    // Starts writing this piece to disk while the next one is copied, so that the flush
    // that follows has less left to wait for. Only a hint: the flush reports any failure.
    ::sync_file_range(file.get(), written, put, SYNC_FILE_RANGE_WRITE);
    written += put;
  }
  return {};
}

std::error_code FlushToDisk(const FileDescriptor& file) {
  return ::fsync(file.get()) == 0 ? std::error_code{} : LastError();
}

// Makes the rename itself durable. The new content is in place whatever happens here, so a
// folder that cannot be flushed is no reason to report a failure.
void FlushFolderOf(const std::string& path) {
  FileDescriptor folder;
  folder.Adopt(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
}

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
  void* memory =
      ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return LastError();
  // Huge pages make the first touch of a large buffer several times cheaper; only a hint.
  ::madvise(memory, capacity, MADV_HUGEPAGE);
  buffer.data_ = static_cast<char*>(memory);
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
  if (data_ != nullptr) ::munmap(data_, mapped_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

std::optional<FileBuffer> ReadWholeFile(const std::string& path, const AskUser& ask) {
  FileDescriptor file;
  FileBuffer contents;
  if (!RunStep(path, ask, [&] { return OpenForInput(path, file); }) ||
      !RunStep(path, ask, [&] { return ReadAll(file, contents); }) ||
      !RunStep(path, ask, [&] { return file.Close(); })) {
    return std::nullopt;
  }
  return contents;
}

bool WriteWholeFile(const std::string& path, std::string_view text, const AskUser& ask) {
  PendingFile pending(path);
  std::size_t written = 0;
  if (!RunStep(path, ask, [&] { return pending.Create(); }) ||
      !RunStep(path, ask, [&] { return WriteAll(pending.file(), text, written); }) ||
      !RunStep(path, ask, [&] { return FlushToDisk(pending.file()); }) ||
      !RunStep(path, ask, [&] { return pending.file().Close(); }) ||
      !RunStep(path, ask, [&] { return pending.Rename(); })) {
    return false;
  }
  FlushFolderOf(path);
  return true;
}

}  // namespace Module1
