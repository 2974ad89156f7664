#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>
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

// The name the new files beside `target` begin with: hidden, and telling whose they are.
std::string PendingPrefix(const std::string& target) {
  return "." + std::filesystem::path(target).filename().string() + ".";
}

// Whether `name` is one CreateBeside makes from `prefix`: the prefix and a number.
bool IsPendingName(std::string_view name, const std::string& prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  name.remove_prefix(prefix.size());
  return name.find_first_not_of("0123456789") == std::string_view::npos;
}

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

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

std::error_code StateOf(const File& file, FileState& state) {
  struct stat status {};
  if (const std::error_code error = RegularStatus(file, status)) return error;
  state.length = static_cast<std::uint64_t>(status.st_size);
  state.changed = {static_cast<std::int64_t>(status.st_ctim.tv_sec),
                   static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
  return {};
}

// EAGAIN: as the system says of a call that may succeed if made again, which is the user's
// choice here.
std::error_code ChangedWhileReadError() {
  static const ExplainedErrors changed("The journal changed while it was read");
  return {EAGAIN, changed};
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
    // Judged by the file's own mode, so that root too leaves a file made read-only alone.
    if (keep_mode && (existing.st_mode & 0222) == 0) {
      return std::make_error_code(std::errc::permission_denied);
    }
  } else if (errno != ENOENT) {
    return LastError();
  }

  const std::string base = FolderOf(target) + "/" + PendingPrefix(target);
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
  // Ours while it is open: RemoveStalePending removes only files it can lock. A lock refused
  // (a file system without them) leaves the folder's lock alone to guard it.
  ::flock(Descriptor(file), LOCK_EX | LOCK_NB);
  // The mode is a courtesy: a file system that keeps none of its own (FAT, NTFS mounted for
  // everyone) refuses to change it, and the new file is as good without.
  if (keep_mode && ::fchmod(Descriptor(file), existing.st_mode & 0777) != 0 && errno != EPERM &&
      errno != ENOSYS && errno != EOPNOTSUPP) {
    return LastError();
  }
  return {};
}

void RemoveStalePending(const std::string& target) {
  const std::string prefix = PendingPrefix(target);
  DIR* const folder = ::opendir(FolderOf(target).c_str());
  if (folder == nullptr) return;
  const std::unique_ptr<DIR, CloseFolder> owner(folder);
  const int at = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsPendingName(entry->d_name, prefix)) continue;
    const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    File stale;
    stale.Adopt(fd);
    // Locked, it belongs to a conversion still running; the name must still be the file locked.
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 ||
        !S_ISREG(opened.st_mode) ||
        ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
      continue;
    }
    ::unlinkat(at, entry->d_name, 0);
  }
}

std::error_code LockFolderOf(const std::string& target, File& lock) {
  const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  File folder;
  folder.Adopt(fd);
  // A lock on the folder itself, which leaves nothing behind in it. Waits of about a second in
  // all, longer each time, and then the user decides.
  static constexpr int kWaitsMs[] = {10, 20, 40, 80, 160, 320, 370, 0};
  for (const int wait : kWaitsMs) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lock = std::move(folder);
      return {};
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      // A network or other file system without locks: the conversion goes on unguarded, as
      // every program there does.
      if (errno == ENOLCK || errno == EBADF || errno == EINVAL || errno == EOPNOTSUPP) return {};
      return LastError();
    }
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
  return FolderBusyError();
}

// EAGAIN, as the lock call itself answers.
std::error_code FolderBusyError() {
  static const ExplainedErrors busy("Another conversion of this folder is running");
  return {EWOULDBLOCK, busy};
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

void StartWriteback(const File& file, EarlyFlush& early, std::uint64_t offset,
                    std::uint64_t length) {
  ::sync_file_range(Descriptor(file), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
  early.state().Written(Descriptor(file), offset, offset + length);
}

std::error_code FlushToDisk(const File& file, EarlyFlush& early) {
  if (const std::error_code error = early.state().Finish(Descriptor(file))) return error;
  return ::fsync(Descriptor(file)) == 0 ? std::error_code{} : LastError();
}

void AbandonEarlyFlush(EarlyFlush& early) { early.state().Abandon(); }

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
