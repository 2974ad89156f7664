#pragma once

#include <linux/aio_abi.h>

#include <cstdint>
#include <system_error>

#include "conversion/os_file.hpp"

// A disk with a volatile cache writes what it holds only when flushed, at about the speed of
// the disk itself. Flushing what a new file has so far while the rest is still being made keeps
// that wait out of the final flush. The kernel runs the flush on its own (Linux's asynchronous
// I/O), so the program waits for nothing. Files shorter than kFlushEarlyEvery are never flushed
// early and cost nothing here: the kernel's context for the flushes, whose teardown waits for the
// kernel, is set up only when a file first grows that long, and is the conversion's until it
// ends; one flush is on its way through it at a time.
namespace Module1::os {

// A new file is flushed early once it has grown by this much since its last early flush.
inline constexpr std::uint64_t kFlushEarlyEvery = std::uint64_t{16} << 20;

// One conversion's early flush: the new file it writes, its flush on the way and what failed.
struct EarlyFlush::State {
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State();

  // The bytes of `fd` from `begin` to `end` have been handed to the system; a span that
  // begins at 0 is the first of a new file.
  void Written(int fd, std::uint64_t begin, std::uint64_t end);

  // Waits for the early flush of `fd`, if one is on its way; the error it met, if any, which a
  // second flush would not report again.
  std::error_code Finish(int fd);

  // Waits for a flush on its way, and forgets it and any failure.
  void Abandon();

 private:
  void Settle(bool wait);

  // The kernel's context, set up by the first file that needs it; a system that refuses one
  // (too many contexts in use) is not asked again.
  aio_context_t context = 0;
  bool refused = false;
  iocb request{};
  int in_flight = -1;
  int failed_fd = -1;
  int failure = 0;
  std::uint64_t flushed = 0;
};

}  // namespace Module1::os
