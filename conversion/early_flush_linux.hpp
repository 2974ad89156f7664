#pragma once

#include <cstdint>
#include <system_error>

// A disk with a volatile cache writes what it holds only when flushed, at about the speed of
// the disk itself. Flushing what a new file has so far while the rest is still being made keeps
// that wait out of the final flush. The kernel runs the flush on its own (Linux's asynchronous
// I/O), so the program waits for nothing; one new file is written at a time, by the pass's own
// thread. Files shorter than one stretch are never flushed early and cost nothing here: the
// kernel's context for the flushes, whose teardown at exit waits for the kernel, is set up only
// when a file first grows that long.
namespace Module1::os::early_flush {

// A new file is flushed early once it has grown by this much since its last early flush.
inline constexpr std::uint64_t kStretch = std::uint64_t{16} << 20;

// The bytes of `fd` from `begin` to `end` have been handed to the system; a stretch that begins
// at 0 is the first of a new file.
void Written(int fd, std::uint64_t begin, std::uint64_t end);

// Waits for the early flush of `fd`, if one is on its way; the error it met, if any, which a
// second flush would not report again.
std::error_code Finish(int fd);

// `fd` is closing: it no longer has a flush on its way or a failure to report. Called for every
// close, also from the thread that closes replaced files.
void Forget(int fd);

}  // namespace Module1::os::early_flush
