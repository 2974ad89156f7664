#include "conversion/early_flush_linux.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace Module1::os {
namespace {

// The kernel's context for the flushes, set up by the first file that needs it and kept for the
// rest of the run. A system that refuses one (too many contexts in use) is not asked again. It
// holds one request: a conversion takes it for its flush and gives it back once it has collected
// the outcome, and a second conversion at the same time flushes at the end only.
class Context {
 public:
  ~Context() {
    if (context_ != 0) ::syscall(SYS_io_destroy, context_);
  }

  // The context, taken for one flush; 0 when none is to be had.
  aio_context_t Take() {
    if (taken_.exchange(true)) return 0;
    if (context_ == 0 && !refused_ && ::syscall(SYS_io_setup, 1, &context_) != 0) {
      context_ = 0;
      refused_ = true;
    }
    if (context_ == 0) taken_ = false;
    return context_;
  }

  aio_context_t Held() const { return context_; }
  void Give() { taken_ = false; }

 private:
  aio_context_t context_ = 0;
  bool refused_ = false;
  std::atomic<bool> taken_{false};
};

Context& TheContext() {
  static Context context;
  return context;
}

}  // namespace

EarlyFlush::EarlyFlush() : state_(std::make_unique<State>()) {}

EarlyFlush::~EarlyFlush() { state_->Abandon(); }

void EarlyFlush::State::Written(int fd, std::uint64_t begin, std::uint64_t end) {
  if (begin == 0) flushed = 0;
  Settle(false);
  if (in_flight != -1 || end - flushed < early_flush::kStretch) return;
  const aio_context_t context = TheContext().Take();
  if (context == 0) return;
  request = {};
  request.aio_fildes = static_cast<std::uint32_t>(fd);
  request.aio_lio_opcode = IOCB_CMD_FDSYNC;
  iocb* requests[] = {&request};
  // Not started is no failure: the final flush does it all.
  if (::syscall(SYS_io_submit, context, 1, requests) == 1) {
    in_flight = fd;
    flushed = end;
  } else {
    TheContext().Give();
  }
}

std::error_code EarlyFlush::State::Finish(int fd) {
  if (fd == in_flight) Settle(true);
  if (fd != failed_fd) return {};
  failed_fd = -1;
  return {failure, std::system_category()};
}

void EarlyFlush::State::Abandon() {
  Settle(true);
  failed_fd = -1;
}

void EarlyFlush::State::Settle(bool wait) {
  if (in_flight == -1) return;
  io_event event{};
  long got = 0;
  do {
    got = ::syscall(SYS_io_getevents, TheContext().Held(), wait ? 1 : 0, 1, &event, nullptr);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return;
  // A flush whose outcome cannot be learnt counts as failed.
  const int result = got < 0 ? errno : event.res < 0 ? static_cast<int>(-event.res) : 0;
  if (result != 0) {
    failed_fd = in_flight;
    failure = result;
  }
  in_flight = -1;
  TheContext().Give();
}

}  // namespace Module1::os
