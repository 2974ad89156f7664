/*
 * Flushes a growing file's data through Linux asynchronous I/O, one request at a time. Written
 * starts a flush and moves on; Settle collects its outcome, without waiting when called from
 * Written, waiting when called from Finish or Abandon. A failure is kept with its descriptor, for
 * Finish to report once or Abandon to drop.
 */
#include "conversion/early_flush_linux.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace Module1::os {

EarlyFlush::EarlyFlush() : state_(std::make_unique<State>()) {}

EarlyFlush::~EarlyFlush() = default;

EarlyFlush::State::~State() {
  Abandon();
  if (context != 0) ::syscall(SYS_io_destroy, context);
}

void EarlyFlush::State::Written(int fd, std::uint64_t begin, std::uint64_t end) {
  if (begin == 0) flushed = 0;
  Settle(false);
  // A flush started at 20 MiB makes the next one due at 36 MiB, or later if the first is still
  // running then.
  if (in_flight != -1 || end - flushed < kFlushEarlyEvery) return;
  if (context == 0 && !refused && ::syscall(SYS_io_setup, 1, &context) != 0) {
    context = 0;
    refused = true;
  }
  if (context == 0) return;
  request = {};
  request.aio_fildes = static_cast<std::uint32_t>(fd);
  request.aio_lio_opcode = IOCB_CMD_FDSYNC;
  iocb* requests[] = {&request};
  // Not started is no failure: the final flush does it all.
  if (::syscall(SYS_io_submit, context, 1, requests) == 1) {
    in_flight = fd;
    flushed = end;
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
    got = ::syscall(SYS_io_getevents, context, wait ? 1 : 0, 1, &event, nullptr);
  } while (got < 0 && errno == EINTR);
  // Nothing has finished yet, which only the call that does not wait can meet; the request stays
  // in flight.
  if (got == 0) return;
  // A flush whose outcome cannot be learnt counts as failed.
  const int result = got < 0 ? errno : event.res < 0 ? static_cast<int>(-event.res) : 0;
  if (result != 0) {
    failed_fd = in_flight;
    failure = result;
  }
  in_flight = -1;
}

}  // namespace Module1::os
