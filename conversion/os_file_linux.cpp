#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include "conversion/early_flush_linux.hpp"
#include "conversion/os_file.hpp"
#include "conversion/os_file_system.hpp"

namespace Module1::os {
namespace {

// Linux moves at most about 2 GiB in one read or write; pieces of this size stay well inside.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

int Descriptor(const File& file) { return static_cast<int>(file.handle()); }
int Descriptor(const Folder& folder) { return Descriptor(folder.handle()); }

// The open file's status, when it is a regular file.
std::error_code RegularStatus(const File& file, struct stat& status) {
  if (::fstat(Descriptor(file), &status) != 0) return LastError();
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(status.st_mode)) return NotRegularFileError();
  return {};
}

FileIdentity IdentityOf(const struct stat& status) {
  return {{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}};
}

// Non-blocking, so that opening a pipe with no writer cannot hang; refused by StateOf anyway.
std::error_code OpenAt(int folder, const std::string& name, File& file) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return LastError();
  file.Adopt(fd);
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

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t end = path.find_last_of('/');
  if (end == std::string::npos) return {".", path};
  return {end == 0 ? "/" : path.substr(0, end), path.substr(end + 1)};
}

std::error_code OpenFolder(const std::string& path, Folder& folder) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  folder.handle_.Adopt(fd);
  folder.path_ = path;
  return {};
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? IdentityOf(status) : FileIdentity{};
}

std::error_code OpenForInput(const std::string& path, File& file) {
  return OpenAt(AT_FDCWD, path, file);
}

std::error_code OpenForInput(const Folder& folder, const std::string& name, File& file) {
  return OpenAt(Descriptor(folder), name, file);
}

bool IsRegularFile(const std::string& path) {
  File file;
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  file.Adopt(fd);
  struct stat status {};
  return !RegularStatus(file, status);
}

std::error_code StateOf(const File& file, FileState& state) {
  struct stat status {};
  if (const std::error_code error = RegularStatus(file, status)) return error;
  state.length = static_cast<std::uint64_t>(status.st_size);
  state.changed = {static_cast<std::int64_t>(status.st_ctim.tv_sec),
                   static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
  state.written =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return {};
}

// Local file systems stamp a write with the coarse clock, which may lag the precise one by a tick:
// read against the precise one, a file just written would seem older than it is.
std::int64_t FileClockNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// EAGAIN, as the system says of a call that may succeed if made again (which is the user's
// choice here), and as the lock call itself answers: on Linux EAGAIN is EWOULDBLOCK, so
// "changed" and "busy" are told apart by their categories alone. EIO, what a read of a lost part
// of a file answers. EINVAL, what Linux itself answers when a file copy meets a file that is not
// a regular one; its own text for that ("Invalid argument") would not tell the user the cause.
const ExplainedNumbers kExplainedNumbers = {EAGAIN, EIO, EWOULDBLOCK, EINVAL};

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

std::error_code KindOf(const Folder& folder, const std::string& name, TargetKind& kind) {
  struct stat status {};
  if (::fstatat(Descriptor(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? std::error_code{} : LastError();
  }
  kind.regular = S_ISREG(status.st_mode);
  kind.read_only = (status.st_mode & 0222) == 0;
  kind.mode = status.st_mode & 0777;
  return {};
}

std::error_code CreateExclusively(const Folder& folder, const std::string& name, File& file,
                                  bool& taken) {
  const int fd =
      ::openat(Descriptor(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    taken = errno == EEXIST;
    return LastError();
  }
  file.Adopt(fd);
  // Ours while it is open: RemoveStalePending removes only files it can lock. On a file system
  // without locks this is refused, and nothing tells a live new file from a dead one's there
  // but the folder's lock, which such a file system refuses too.
  ::flock(fd, LOCK_EX | LOCK_NB);
  return {};
}

// The mode is a courtesy: a file system that keeps none of its own (FAT, NTFS mounted for
// everyone) refuses to change it, and the new file is as good without.
std::error_code CarryOver(const File& file, const TargetKind& replaced) {
  if (::fchmod(Descriptor(file), replaced.mode) == 0 || errno == EPERM || errno == ENOSYS ||
      errno == EOPNOTSUPP) {
    return {};
  }
  return LastError();
}

std::error_code AccessDeniedError() { return std::make_error_code(std::errc::permission_denied); }

std::uint64_t ProcessNumber() { return static_cast<std::uint64_t>(::getpid()); }

std::vector<std::string> NamesIn(const Folder& folder) {
  std::vector<std::string> names;
  // A listing of its own, which leaves the folder's own descriptor where it is.
  const int fd = ::openat(Descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* const listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return names;
  }
  const std::unique_ptr<DIR, CloseFolder> owner(listing);
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  return names;
}

bool HoldLeftover(const Folder& folder, const std::string& name, HeldLeftover& held) {
  const int at = Descriptor(folder);
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::openat(at, name.c_str(), O_RDONLY | kFlags);
  // A file its owner may only write is locked through a descriptor for writing.
  if (fd < 0 && errno == EACCES) fd = ::openat(at, name.c_str(), O_WRONLY | kFlags);
  if (fd < 0) return false;
  held.file.Adopt(fd);
  // Locked, it belongs to a conversion still running.
  struct stat opened {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0) return false;
  held.identity = IdentityOf(opened);
  held.regular = S_ISREG(opened.st_mode);
  return true;
}

// Linux removes by name: the name must still be the file locked.
void RemoveHeldLeftover(const Folder& folder, const std::string& name, const HeldLeftover& held) {
  const int at = Descriptor(folder);
  struct stat named {};
  if (::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      IdentityOf(named) != held.identity) {
    return;
  }
  ::unlinkat(at, name.c_str(), 0);
}

std::error_code LockFolder(const Folder& folder, const std::string&, File& lock,
                           std::string& locked) {
  locked = folder.path();
  // A lock on the folder itself, which leaves nothing behind in it, through a descriptor of its
  // own: the lock goes with the conversion's hold on the folder, not with the folder's handle.
  const int fd = ::openat(Descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  File held;
  held.Adopt(fd);
  int failure = 0;
  const bool taken = TryWithWaits(
      [&] {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        failure = errno;
        return false;
      },
      [&] { return failure == EWOULDBLOCK || failure == EINTR; });
  if (taken) {
    lock = std::move(held);
    return {};
  }
  // A network or other file system without locks: the conversion goes on unguarded, as every
  // program there does.
  if (failure == ENOLCK || failure == EBADF || failure == EINVAL || failure == EOPNOTSUPP) {
    return {};
  }
  if (failure == EWOULDBLOCK || failure == EINTR) return FolderBusyError();
  return {failure, std::system_category()};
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

std::error_code ReplaceFile(const Folder& folder, const std::string& from,
                            const std::string& target) {
  return ::renameat(Descriptor(folder), from.c_str(), Descriptor(folder), target.c_str()) == 0
             ? std::error_code{}
             : LastError();
}

// O_PATH neither opens a device or pipe nor needs read access, yet keeps the file alive.
void HoldReplaced(const Folder& folder, const std::string& target, File& held) {
  const int fd = ::openat(Descriptor(folder), target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) held.Adopt(fd);
}

void RemoveQuietly(const Folder& folder, const std::string& name) {
  ::unlinkat(Descriptor(folder), name.c_str(), 0);
}

void FlushFolder(const Folder& folder) { ::fsync(Descriptor(folder)); }

std::error_code MarkPending(const Folder&, const std::string&, bool) { return {}; }

}  // namespace Module1::os
