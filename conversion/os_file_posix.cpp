#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "conversion/early_flush_linux.hpp"
#include "conversion/os_file.hpp"
#include "conversion/view_guard_posix.hpp"

namespace Module1::os {
namespace {

// Larger single reads are cut short by the kernel anyway.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// Pipes, devices and sockets are refused: reading them could block or never end. The number
// is EINVAL, what Linux itself answers when a file copy meets one; its own text for that
// ("Invalid argument") would not tell the user the cause.
std::error_code NotRegularFileError() {
  static const ExplainedErrors not_regular("Not a regular file");
  return {EINVAL, not_regular};
}

// EIO, what a read of the lost part would have answered.
std::error_code ShortenedError() {
  static const ExplainedErrors shortened("The file was shortened while it was read");
  return {EIO, shortened};
}

int Descriptor(const File& file) { return static_cast<int>(file.handle()); }

std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// The open file's status, when it is a regular file.
std::error_code RegularStatus(const File& file, struct stat& status) {
  if (::fstat(Descriptor(file), &status) != 0) return LastError();
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(status.st_mode)) return NotRegularFileError();
  return {};
}

}  // namespace

std::error_code LastError() { return {errno, std::system_category()}; }

// Linux releases the descriptor even when close reports an error; EINTR is no failure there.
std::error_code File::Close() {
  if (!is_open()) return {};
  early_flush::Forget(static_cast<int>(handle_));
  const int result = ::close(static_cast<int>(std::exchange(handle_, kClosed)));
  return result == 0 || errno == EINTR ? std::error_code{} : LastError();
}

std::error_code OpenForInput(const std::string& path, File& file) {
  // Non-blocking, so that opening a pipe with no writer cannot hang; refused below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return LastError();
  file.Adopt(fd);
  return {};
}

std::error_code LengthOf(const File& file, std::uint64_t& length) {
  struct stat status {};
  if (const std::error_code error = RegularStatus(file, status)) return error;
  length = static_cast<std::uint64_t>(status.st_size);
  return {};
}

std::error_code MapAll(const File& file, View& view) {
  view.Release();
  struct stat status {};
  if (const std::error_code error = RegularStatus(file, status)) return error;
  const auto length = static_cast<std::uint64_t>(status.st_size);
  if (length == 0) return {};
  if (length > SIZE_MAX) return std::make_error_code(std::errc::file_too_large);
  void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, Descriptor(file), 0);
  if (mapped == MAP_FAILED) return LastError();
  view.data_ = static_cast<const char*>(mapped);
  view.size_ = static_cast<std::size_t>(length);
  view.identity_ = {static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino)};
  GuardView(view.data_, view.size_);
  return {};
}

void View::Drop(std::size_t begin, std::size_t end) const {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  begin &= ~(page - 1);
  end &= ~(page - 1);
  // Only a hint: pages that stay cost memory, nothing else.
  if (end > begin) ::madvise(const_cast<char*>(data_) + begin, end - begin, MADV_DONTNEED);
}

std::error_code View::Cut(const std::string& path) const {
  if (data_ == nullptr) return {};
  if (GuardedViewWasCut(data_)) return ShortenedError();
  // Cut within its last page, the file raises no fault, yet the bytes it lost read as zeros.
  // A path that names another file by now is not this one cut short.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return LastError();
  const bool same_file = static_cast<std::uint64_t>(status.st_dev) == identity_[0] &&
                         static_cast<std::uint64_t>(status.st_ino) == identity_[1];
  return same_file && static_cast<std::uint64_t>(status.st_size) < size_ ? ShortenedError()
                                                                         : std::error_code{};
}

void View::Release() noexcept {
  if (data_ == nullptr) return;
  UnguardView(data_);
  // munmap fails only for a range that was never mapped, which this one always was.
  ::munmap(const_cast<char*>(std::exchange(data_, nullptr)), std::exchange(size_, 0));
}

std::error_code ReadAt(const File& file, char* buffer, std::size_t size, std::uint64_t offset,
                       std::size_t& got) {
  for (;;) {
    const ssize_t read =
        ::pread(Descriptor(file), buffer, std::min(size, kMaxTransfer), static_cast<off_t>(offset));
    if (read >= 0) {
      got = static_cast<std::size_t>(read);
      return {};
    }
    if (errno != EINTR) return LastError();
  }
}

std::error_code CreateBeside(const std::string& target, File& file, std::string& created) {
  struct stat existing {};
  bool keep_mode = false;
  if (::lstat(target.c_str(), &existing) == 0) {
    keep_mode = S_ISREG(existing.st_mode);
  } else if (errno != ENOENT) {
    return LastError();
  }

  const std::string base =
      FolderOf(target) + "/." + std::filesystem::path(target).filename().string() + ".";
  auto seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<unsigned long long>(::getpid()) << 32);
  for (int attempt = 0;; ++attempt) {
    std::string candidate = base + std::to_string(seed++ % 1000000000ULL);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.Adopt(fd);
      created = std::move(candidate);
      break;
    }
    if (errno != EEXIST || attempt == 100) return LastError();
  }
  if (keep_mode && ::fchmod(Descriptor(file), existing.st_mode & 07777) != 0) return LastError();
  return {};
}

std::error_code WriteAt(const File& file, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(Descriptor(file), bytes.data(),
                                 std::min(bytes.size(), kMaxTransfer), static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
  return {};
}

void StartWriteback(const File& file, std::uint64_t offset, std::uint64_t length) {
  ::sync_file_range(Descriptor(file), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
  early_flush::Written(Descriptor(file), offset, offset + length);
}

std::error_code FlushToDisk(const File& file) {
  if (const std::error_code error = early_flush::Finish(Descriptor(file))) return error;
  return ::fsync(Descriptor(file)) == 0 ? std::error_code{} : LastError();
}

std::error_code ReplaceFile(const std::string& from, const std::string& target) {
  return ::rename(from.c_str(), target.c_str()) == 0 ? std::error_code{} : LastError();
}

// O_PATH neither opens a device or pipe nor needs read access, yet keeps the file alive.
void HoldReplaced(const std::string& target, File& held) {
  const int fd = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) held.Adopt(fd);
}

void RemoveQuietly(const std::string& path) { ::unlink(path.c_str()); }

void FlushFolderOf(const std::string& path) {
  File folder;
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  folder.Adopt(fd);
  ::fsync(fd);
}

std::error_code EnterFolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty() || ::chdir(folder.c_str()) == 0) return {};
  return LastError();
}

std::error_code MarkPending(const std::string&, bool) { return {}; }

}  // namespace Module1::os
