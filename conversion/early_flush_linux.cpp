#include "conversion/early_flush_linux.hpp"

#include <linux/aio_abi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace Module1::os::early_flush {
namespace {

class EarlyFlush {
 public:
  EarlyFlush() = default;
  ~EarlyFlush() {
    if (context_ != 0) ::syscall(SYS_io_destroy, context_);
  }
  EarlyFlush(const EarlyFlush&) = delete;
  EarlyFlush& operator=(const EarlyFlush&) = delete;

  void Written(int fd, std::uint64_t begin, std::uint64_t end) {
    if (begin == 0) flushed_ = 0;
    Settle(fd_, false);
    if (fd_ != -1 || end - flushed_ < kStretch || !Ready()) return;
    request_ = {};
    request_.aio_fildes = static_cast<std::uint32_t>(fd);
    request_.aio_lio_opcode = IOCB_CMD_FDSYNC;
    iocb* requests[] = {&request_};
    // Not started is no failure: the final flush does it all.
    if (::syscall(SYS_io_submit, context_, 1, requests) == 1) {
      fd_ = fd;
      flushed_ = end;
    }
  }

  std::error_code Finish(int fd) {
    Settle(fd, true);
    if (fd != failed_fd_) return {};
    failed_fd_ = -1;
    return {failure_, std::system_category()};
  }

  void Forget(int fd) {
    if (fd != fd_.load() && fd != failed_fd_) return;
    Settle(fd, true);
    if (fd == failed_fd_) failed_fd_ = -1;
  }

 private:
  // The context, set up by the first file that needs it and kept for the rest of the run. A
  // system that refuses one (too many contexts in use) is not asked again.
  bool Ready() {
    if (context_ == 0 && !refused_ && ::syscall(SYS_io_setup, 1, &context_) != 0) {
      context_ = 0;
      refused_ = true;
    }
    return context_ != 0;
  }

  void Settle(int fd, bool wait) {
    if (fd == -1 || fd != fd_) return;
    io_event event{};
    long got = 0;
    do {
      got = ::syscall(SYS_io_getevents, context_, wait ? 1 : 0, 1, &event, nullptr);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return;
    // A flush whose outcome cannot be learnt counts as failed.
    const int failure = got < 0 ? errno : event.res < 0 ? static_cast<int>(-event.res) : 0;
    if (failure != 0) {
      failed_fd_ = fd;
      failure_ = failure;
    }
    fd_ = -1;
  }

  aio_context_t context_ = 0;
  bool refused_ = false;
  iocb request_{};
  // The descriptor whose flush is on its way, and the one whose flush failed: read when the
  // helper thread closes a file.
  std::atomic<int> fd_{-1};
  std::atomic<int> failed_fd_{-1};
  std::uint64_t flushed_ = 0;
  int failure_ = 0;
};

EarlyFlush& TheEarlyFlush() {
  static EarlyFlush flush;
  return flush;
}

}  // namespace

void Written(int fd, std::uint64_t begin, std::uint64_t end) {
  TheEarlyFlush().Written(fd, begin, end);
}

std::error_code Finish(int fd) { return TheEarlyFlush().Finish(fd); }

void Forget(int fd) { TheEarlyFlush().Forget(fd); }

}  // namespace Module1::os::early_flush
