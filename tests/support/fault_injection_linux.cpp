#include <dlfcn.h>
#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/mman.h>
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
#include <map>
#include <mutex>
#include <thread>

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
std::string shorten_name;
off_t shorten_size = 0;
std::string rewrite_name;
int rewrite_reads = 0;
std::string rewrite_text;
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

void ShortenAfterMapping(const std::string& name, off_t size) {
  shorten_name = name;
  shorten_size = size;
}

void RewriteAfterRead(const std::string& name, int reads, const std::string& text) {
  rewrite_name = name;
  rewrite_reads = reads;
  rewrite_text = text;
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
  const int writer =
      Real<int (*)(const char*, int, ...)>("open")(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (writer < 0) return;
  Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(writer, rewrite_text.data(),
                                                               rewrite_text.size(), 0);
  Real<int (*)(int)>("close")(writer);
}

std::vector<Call> Disarm() {
  armed = false;
  shorten_name.clear();
  rewrite_name.clear();
  always_failing.clear();
  return std::move(calls);
}

}  // namespace faults

using faults::Fails;
using faults::PathOf;
using faults::Real;

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  // A file opened only to be held is told apart from one opened to be read.
  if (Fails((flags & O_PATH) != 0 ? "open O_PATH" : "open", path)) return -1;
  const int fd = Real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
  const std::lock_guard lock(faults::bookkeeping);
  if (fd >= 0) {
    faults::descriptor_paths[fd] = path;
    faults::written_ends.erase(fd);
  }
  return fd;
}

// The descriptor is gone even when close reports an error, as on Linux; a failing close of a
// written file reports a failed write-back.
int close(int fd) {
  const bool fails = Fails("close", PathOf(fd));
  if (fails) faults::LoseWhatWasWritten(fd);
  {
    // Forgotten before it is closed, so that no other thread's open can be given the number
    // while it is still in the maps.
    const std::lock_guard lock(faults::bookkeeping);
    faults::descriptor_paths.erase(fd);
    faults::written_ends.erase(fd);
  }
  const int result = Real<int (*)(int)>("close")(fd);
  if (fails) {
    errno = faults::failing_error;
    return -1;
  }
  return result;
}

int fstat(int fd, struct stat* status) {
  if (Fails("fstat", PathOf(fd))) return -1;
  return Real<int (*)(int, struct stat*)>("fstat")(fd, status);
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

// Only mappings of files opened through open() count: the C library and the sanitizers map
// memory of their own.
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  const std::string path = fd >= 0 ? PathOf(fd) : "?";
  const bool ours = path != "?";
  if (ours && Fails("mmap", path)) return MAP_FAILED;
  void* mapped = Real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap")(
      address, length, protection, flags, fd, offset);
  if (ours && mapped != MAP_FAILED && !faults::shorten_name.empty() &&
      std::filesystem::path(path).filename() == faults::shorten_name) {
    faults::shorten_name.clear();
    const int writer =
        Real<int (*)(const char*, int, ...)>("open")(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (writer >= 0) {
      Real<int (*)(int, off_t)>("ftruncate")(writer, faults::shorten_size);
      Real<int (*)(int)>("close")(writer);
    }
  }
  return mapped;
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
  if (Fails("fsync", PathOf(fd))) {
    faults::LoseWhatWasWritten(fd);
    errno = faults::failing_error;
    return -1;
  }
  return Real<int (*)(int)>("fsync")(fd);
}

int rename(const char* from, const char* to) {
  if (Fails("rename", to)) return -1;
  return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

int unlink(const char* path) {
  if (Fails("unlink", path)) return -1;
  return Real<int (*)(const char*)>("unlink")(path);
}

// The early flush of a new file goes to the kernel through the raw calls of Linux's own
// asynchronous I/O. Its submission is one call; its outcome is another, which fails as a flush
// does, losing what the descriptor wrote. The outcome takes its place among the calls right after
// the submission: when it is collected depends on how soon the disk is done, and a failing run
// must fail the same call as the run it was counted in. Every other system call passes through
// untouched: the guard of mapped files makes one from a signal handler.
long syscall(long number, ...) {
  // Looked up ahead of the first fault in a mapped view, whose handler makes a system call.
  static std::atomic<long (*)(long, ...)> found_real{nullptr};
  if (found_real.load() == nullptr) found_real = Real<long (*)(long, ...)>("syscall");
  const auto real = found_real.load();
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

int chdir(const char* path) {
  if (Fails("chdir", path)) return -1;
  return Real<int (*)(const char*)>("chdir")(path);
}

}  // extern "C"
