#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <utility>

#include "conversion/os_file.hpp"
#include "conversion/whole_file.hpp"

namespace Module1::os {
namespace {

// Larger single reads are cut short by the kernel anyway.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
// Pieces of this size are copied into the page cache several times faster than pieces of a MiB
// and more.
constexpr std::size_t kWriteChunk = std::size_t{256} << 10;
// Writing to disk starts behind every stretch of this size, so that the disk is kept busy from
// the start and the flush at the end has little left to wait for.
constexpr std::size_t kWritebackStretch = std::size_t{2} << 20;

class NotRegularFileCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "file"; }
  std::string message(int) const override { return "Not a regular file"; }
};

// Pipes, devices and sockets are refused: reading them could block or never end. The number
// is EINVAL, what Linux itself answers when a file copy meets one; its own text for that
// ("Invalid argument") would not tell the user the cause.
std::error_code NotRegularFileError() {
  static const NotRegularFileCategory category;
  return {EINVAL, category};
}

int Descriptor(const File& file) { return static_cast<int>(file.handle()); }

std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

}  // namespace

std::error_code LastError() { return {errno, std::system_category()}; }

// Linux releases the descriptor even when close reports an error; EINTR is no failure there.
std::error_code File::Close() {
  if (!is_open()) return {};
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

std::error_code ReadAll(const File& file, FileBuffer& contents) {
  struct stat status {};
  if (::fstat(Descriptor(file), &status) != 0) return LastError();
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(status.st_mode)) return NotRegularFileError();

  if (const std::error_code error = FileBuffer::Allocate(status.st_size, contents)) return error;
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t got = ::pread(Descriptor(file), contents.data() + done,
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

std::error_code WriteAll(const File& file, std::string_view text) {
  std::size_t written = 0;
  std::size_t hinted = 0;
  while (written < text.size()) {
    const ssize_t put = ::pwrite(Descriptor(file), text.data() + written,
                                 std::min(text.size() - written, kWriteChunk), written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    written += put;
    // Only a hint: the flush reports any failure.
    if (written - hinted >= kWritebackStretch) {
      ::sync_file_range(Descriptor(file), hinted, written - hinted, SYNC_FILE_RANGE_WRITE);
      hinted = written;
    }
  }
  return {};
}

std::error_code FlushToDisk(const File& file) {
  return ::fsync(Descriptor(file)) == 0 ? std::error_code{} : LastError();
}

std::error_code ReplaceFile(const std::string& from, const std::string& target) {
  return ::rename(from.c_str(), target.c_str()) == 0 ? std::error_code{} : LastError();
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

std::error_code MapMemory(std::size_t size, char*& memory) {
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return LastError();
  // Huge pages make the first touch of a large buffer several times cheaper; only a hint.
  ::madvise(mapped, size, MADV_HUGEPAGE);
  memory = static_cast<char*>(mapped);
  return {};
}

void UnmapMemory(char* memory, std::size_t size) noexcept { ::munmap(memory, size); }

}  // namespace Module1::os
