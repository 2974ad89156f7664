#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "tests/support/fault_injection.hpp"

namespace faults {
namespace {

// Only the calls of the thread that armed are recorded: the helper thread that closes replaced
// files runs alongside, and its closes, which report nothing, would make the order vary.
std::atomic<bool> armed{false};
std::thread::id armed_thread;
// The descriptor maps are shared with that helper.
std::mutex bookkeeping;
std::size_t next_call = 0;
std::size_t failing = kNone;
int failing_error = 0;
std::vector<Call> calls;
std::map<int, std::string> descriptor_paths;
// How far each descriptor has written, for the loss a failed flush brings.
std::map<int, off_t> written_ends;
// The folders' descriptors, whose calls are told apart from those of files.
std::set<int> folder_fds;
std::string rewrite_name;
int rewrite_reads = 0;
std::string rewrite_text;
bool rewrite_in_place = false;
std::string kept_state_name;
std::optional<struct stat> kept_state;
std::string after_opening_name;
std::function<void()> after_opening;
std::function<void()> after_listing;
std::string after_stating_name;
int after_stating_count = 0;
std::function<void()> after_stating;
std::string always_failing;
int always_failing_error = 0;
// The descriptor whose early flush is to fail when its outcome is collected.
std::atomic<int> failing_flush{-1};

// The C library's own calls, looked up once. ThreadSanitizer maps memory and opens files through
// these stand-ins before it is ready for a guarded static or a mutex, so the table is constant
// initialized and guarded by a flag.
struct Found {
  const char* name;
  void* real;
};
std::array<Found, 32> found{};
std::atomic_flag finding = ATOMIC_FLAG_INIT;

template <typename Function>
Function Real(const char* name) {
  while (finding.test_and_set(std::memory_order_acquire)) {
  }
  void* real = nullptr;
  for (Found& entry : found) {
    if (entry.name == nullptr) entry = {name, ::dlsym(RTLD_NEXT, name)};
    if (std::strcmp(entry.name, name) == 0) {
      real = entry.real;
      break;
    }
  }
  finding.clear(std::memory_order_release);
  // More names than the table holds are looked up every time.
  return reinterpret_cast<Function>(real != nullptr ? real : ::dlsym(RTLD_NEXT, name));
}

// True when this call is the one to fail; errno is then set.
bool Fails(const char* name, const std::string& path) {
  if (!armed || std::this_thread::get_id() != armed_thread) return false;
  calls.push_back({name, path});
  if (name == always_failing) {
    ++next_call;
    errno = always_failing_error;
    return true;
  }
  if (next_call++ != failing) return false;
  errno = failing_error;
  return true;
}

// As Linux does when it fails to write back a file's pages: what the descriptor wrote is gone
// (zeros where it was), and the pages count as clean, so the next flush succeeds.
void LoseWhatWasWritten(int fd) {
  const std::lock_guard lock(bookkeeping);
  const auto found = written_ends.find(fd);
  if (found == written_ends.end()) return;
  const off_t end = found->second;
  written_ends.erase(found);
  static const char zeros[64 * 1024] = {};
  const auto real_pwrite = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  for (off_t at = 0; at < end;) {
    const ssize_t put =
        real_pwrite(fd, zeros, std::min<off_t>(end - at, static_cast<off_t>(sizeof zeros)), at);
    if (put <= 0) break;
    at += put;
  }
}

std::string PathOf(int fd) {
  const std::lock_guard lock(bookkeeping);
  const auto found = descriptor_paths.find(fd);
  return found == descriptor_paths.end() ? "?" : found->second;
}

bool IsFolder(int fd) {
  const std::lock_guard lock(bookkeeping);
  return folder_fds.contains(fd);
}

// The name of a call on `fd`, with " folder" after it for a folder's descriptor.
std::string OnDescriptor(const char* name, int fd) {
  return IsFolder(fd) ? std::string(name) + " folder" : std::string(name);
}

// The path `name` names relative to the folder `at`.
std::string PathAt(int at, const char* name) {
  if (at == AT_FDCWD || name[0] == '/') return name;
  const std::string folder = PathOf(at);
  return std::strcmp(name, ".") == 0 ? folder : folder + "/" + name;
}

// What an open with `flags` is called: one to hold a file, one of a folder, or one to read or
// write.
std::string OpenName(const char* name, int flags) {
  if ((flags & O_PATH) != 0) return std::string(name) + " O_PATH";
  if ((flags & O_DIRECTORY) != 0) return std::string(name) + " folder";
  return name;
}

void Opened(int fd, const std::string& path, int flags) {
  if (fd < 0) return;
  const std::lock_guard lock(bookkeeping);
  descriptor_paths[fd] = path;
  written_ends.erase(fd);
  if ((flags & O_DIRECTORY) != 0) {
    folder_fds.insert(fd);
  } else {
    folder_fds.erase(fd);
  }
}

}  // namespace

void Arm(std::size_t failing_call, int error) {
  armed_thread = std::this_thread::get_id();
  armed = true;
  next_call = 0;
  failing = failing_call;
  failing_error = error;
  failing_flush = -1;
  calls.clear();
}

void RewriteAfterRead(const std::string& name, int reads, const std::string& text, bool in_place) {
  rewrite_name = name;
  rewrite_reads = reads;
  rewrite_text = text;
  rewrite_in_place = in_place;
}

void KeepStateOf(const std::string& name) {
  kept_state_name = name;
  kept_state.reset();
}

void AfterOpening(const std::string& name, std::function<void()> action) {
  after_opening_name = name;
  after_opening = std::move(action);
}

// Called after each openat of `path` by the armed thread.
void RunIfOpened(const std::string& path) {
  if (after_opening_name.empty() || std::filesystem::path(path).filename() != after_opening_name) {
    return;
  }
  after_opening_name.clear();
  const int kept_errno = errno;
  std::exchange(after_opening, nullptr)();
  errno = kept_errno;
}

// What the armed thread's fstat of `path` reports, as a coarse clock would.
void KeepStateIfAsked(const std::string& path, struct stat& status) {
  if (kept_state_name.empty() || std::filesystem::path(path).filename() != kept_state_name) return;
  if (!kept_state) {
    kept_state = status;
    return;
  }
  status.st_size = kept_state->st_size;
  status.st_mtim = kept_state->st_mtim;
  status.st_ctim = kept_state->st_ctim;
}

void AfterListing(std::function<void()> action) { after_listing = std::move(action); }

void AfterStating(const std::string& name, int count, std::function<void()> action) {
  after_stating_name = name;
  after_stating_count = count;
  after_stating = std::move(action);
}

// Called after each fstat of `path` by the armed thread.
void RunIfStated(const std::string& path) {
  if (after_stating_name.empty() || std::filesystem::path(path).filename() != after_stating_name ||
      --after_stating_count > 0) {
    return;
  }
  after_stating_name.clear();
  const int kept_errno = errno;
  std::exchange(after_stating, nullptr)();
  errno = kept_errno;
}

// Called when a listing of the armed thread comes to its end.
void RunIfListed() {
  if (!after_listing) return;
  const int kept_errno = errno;
  std::exchange(after_listing, nullptr)();
  errno = kept_errno;
}

void FailEvery(const std::string& name, int error) {
  always_failing = name;
  always_failing_error = error;
}

// Called after each read of `path` by the armed thread.
void RewriteIfDue(const std::string& path) {
  if (rewrite_name.empty() || std::filesystem::path(path).filename() != rewrite_name ||
      --rewrite_reads > 0) {
    return;
  }
  rewrite_name.clear();
  const int writer = Real<int (*)(const char*, int, ...)>("open")(
      path.c_str(), O_WRONLY | O_CLOEXEC | (rewrite_in_place ? 0 : O_TRUNC));
  if (writer < 0) return;
  Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(writer, rewrite_text.data(),
                                                               rewrite_text.size(), 0);
  Real<int (*)(int)>("close")(writer);
}

std::vector<Call> Disarm() {
  armed = false;
  rewrite_name.clear();
  kept_state_name.clear();
  after_opening_name.clear();
  after_opening = nullptr;
  after_listing = nullptr;
  after_stating_name.clear();
  after_stating = nullptr;
  always_failing.clear();
  return std::move(calls);
}

}  // namespace faults

using faults::Fails;
using faults::OnDescriptor;
using faults::OpenName;
using faults::PathAt;
using faults::PathOf;
using faults::Real;

extern "C" {

// The mode that follows the flags of an open that may create a file.
#define KJP_MODE_AFTER(flags)                                       \
  mode_t mode = 0;                                                  \
  if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE) { \
    va_list arguments;                                              \
    va_start(arguments, flags);                                     \
    mode = va_arg(arguments, mode_t);                               \
    va_end(arguments);                                              \
  }

int open(const char* path, int flags, ...) {
  KJP_MODE_AFTER(flags)
  if (Fails(OpenName("open", flags).c_str(), path)) return -1;
  const int fd = Real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
  faults::Opened(fd, path, flags);
  return fd;
}

int openat(int at, const char* name, int flags, ...) {
  KJP_MODE_AFTER(flags)
  const std::string path = PathAt(at, name);
  if (Fails(OpenName("openat", flags).c_str(), path)) return -1;
  const int fd = Real<int (*)(int, const char*, int, ...)>("openat")(at, name, flags, mode);
  faults::Opened(fd, path, flags);
  if (fd >= 0 && faults::armed && std::this_thread::get_id() == faults::armed_thread) {
    faults::RunIfOpened(path);
  }
  return fd;
}

int fstatat(int at, const char* name, struct stat* status, int flags) {
  if (Fails("fstatat", PathAt(at, name))) return -1;
  return Real<int (*)(int, const char*, struct stat*, int)>("fstatat")(at, name, status, flags);
}

int flock(int fd, int operation) {
  if (Fails(OnDescriptor("flock", fd).c_str(), PathOf(fd))) return -1;
  return Real<int (*)(int, int)>("flock")(fd, operation);
}

struct dirent* readdir(DIR* folder) {
  if (Fails("readdir", PathOf(::dirfd(folder)))) return nullptr;
  struct dirent* const entry = Real<struct dirent* (*)(DIR*)>("readdir")(folder);
  if (entry == nullptr && faults::armed && std::this_thread::get_id() == faults::armed_thread) {
    faults::RunIfListed();
  }
  return entry;
}

int renameat(int from_at, const char* from, int to_at, const char* to) {
  if (Fails("renameat", PathAt(to_at, to))) return -1;
  return Real<int (*)(int, const char*, int, const char*)>("renameat")(from_at, from, to_at, to);
}

int unlinkat(int at, const char* name, int flags) {
  if (Fails("unlinkat", PathAt(at, name))) return -1;
  return Real<int (*)(int, const char*, int)>("unlinkat")(at, name, flags);
}

// The descriptor is gone even when close reports an error, as on Linux; a failing close of a
// written file reports a failed write-back.
int close(int fd) {
  const bool fails = Fails(OnDescriptor("close", fd).c_str(), PathOf(fd));
  if (fails) faults::LoseWhatWasWritten(fd);
  {
    // Forgotten before it is closed, so that no other thread's open can be given the number
    // while it is still in the maps.
    const std::lock_guard lock(faults::bookkeeping);
    faults::descriptor_paths.erase(fd);
    faults::written_ends.erase(fd);
    faults::folder_fds.erase(fd);
  }
  const int result = Real<int (*)(int)>("close")(fd);
  if (fails) {
    errno = faults::failing_error;
    return -1;
  }
  return result;
}

int fstat(int fd, struct stat* status) {
  const std::string path = PathOf(fd);
  if (Fails("fstat", path)) return -1;
  const int result = Real<int (*)(int, struct stat*)>("fstat")(fd, status);
  if (result == 0 && faults::armed && std::this_thread::get_id() == faults::armed_thread) {
    faults::KeepStateIfAsked(path, *status);
    faults::RunIfStated(path);
  }
  return result;
}

int lstat(const char* path, struct stat* status) {
  if (Fails("lstat", path)) return -1;
  return Real<int (*)(const char*, struct stat*)>("lstat")(path, status);
}

int stat(const char* path, struct stat* status) {
  if (Fails("stat", path)) return -1;
  return Real<int (*)(const char*, struct stat*)>("stat")(path, status);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  const std::string path = PathOf(fd);
  if (Fails("pread", path)) return -1;
  const ssize_t got =
      Real<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buffer, count, offset);
  if (faults::armed && std::this_thread::get_id() == faults::armed_thread) {
    const int kept_errno = errno;
    faults::RewriteIfDue(path);
    errno = kept_errno;
  }
  return got;
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (Fails("pwrite", PathOf(fd))) return -1;
  const ssize_t put =
      Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
  if (put > 0) {
    const std::lock_guard lock(faults::bookkeeping);
    off_t& end = faults::written_ends[fd];
    end = std::max(end, offset + static_cast<off_t>(put));
  }
  return put;
}

int fchmod(int fd, mode_t mode) {
  if (Fails("fchmod", PathOf(fd))) return -1;
  return Real<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int sync_file_range(int fd, off_t offset, off_t count, unsigned int flags) {
  if (Fails("sync_file_range", PathOf(fd))) return -1;
  return Real<int (*)(int, off_t, off_t, unsigned int)>("sync_file_range")(fd, offset, count,
                                                                           flags);
}

int fsync(int fd) {
  if (Fails(OnDescriptor("fsync", fd).c_str(), PathOf(fd))) {
    faults::LoseWhatWasWritten(fd);
    errno = faults::failing_error;
    return -1;
  }
  return Real<int (*)(int)>("fsync")(fd);
}

// The early flush of a new file goes to the kernel through the raw calls of Linux's own
// asynchronous I/O. Its submission is one call; its outcome is another, which fails as a flush
// does, losing what the descriptor wrote. The outcome takes its place among the calls right after
// the submission: when it is collected depends on how soon the disk is done, and a failing run
// must fail the same call as the run it was counted in. Every other system call passes through
// untouched.
long syscall(long number, ...) {
  const auto real = Real<long (*)(long, ...)>("syscall");
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (long& argument : a) argument = va_arg(arguments, long);
  va_end(arguments);
  if (number == SYS_io_submit) {
    const auto* const* requests = reinterpret_cast<const iocb* const*>(a[2]);
    const int fd = static_cast<int>(requests[0]->aio_fildes);
    if (Fails("io_submit", PathOf(fd))) return -1;
    const int kept_errno = errno;
    if (Fails("early flush", PathOf(fd))) faults::failing_flush = fd;
    errno = kept_errno;
  }
  const long result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
  if (number == SYS_io_getevents && result == 1) {
    auto* event = reinterpret_cast<io_event*>(a[3]);
    const int fd = static_cast<int>(reinterpret_cast<const iocb*>(event->obj)->aio_fildes);
    int failing_fd = fd;
    if (faults::failing_flush.compare_exchange_strong(failing_fd, -1)) {
      faults::LoseWhatWasWritten(fd);
      event->res = -faults::failing_error;
    }
  }
  return result;
}

}  // extern "C"
