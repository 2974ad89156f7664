#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Stands in for the file-system calls of the code under test (open, openat, fstat, fstatat,
// pread, pwrite, flock, readdir, close, fsync, renameat, unlinkat, the early flush, ...), which
// then reach the C library as usual. While armed it records every call and can make one of them
// fail, once, with a chosen error. A failing fsync, or close of a file that was written, loses what
// that descriptor wrote, as Linux does.
namespace faults {

struct Call {
  std::string name;
  std::string path;  // the path named, or the one the descriptor was opened with
};

inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Records the calls from now on; the one numbered `failing_call` (from 0) fails with `error`.
void Arm(std::size_t failing_call = kNone, int error = 0);
// Stops recording and hands over what was recorded.
std::vector<Call> Disarm();

// As a game saving its journal might: right after read number `reads` (from 1) of a file named
// `name`, that file is rewritten in place, cut to nothing and then given `text`. Once.
// With `in_place`, the file is not cut first: `text` is written over its start, as a save of the
// same length in place does.
void RewriteAfterRead(const std::string& name, int reads, const std::string& text,
                      bool in_place = false);

// As a file system whose clock ticks once in two seconds (FAT) shows a file saved with the same
// length: every fstat of a file named `name` reports the length and times that the first one
// after arming saw. Disarm forgets it.
void KeepStateOf(const std::string& name);

// As another program might: right after the next openat of a file named `name`, `action` runs.
// Once.
void AfterOpening(const std::string& name, std::function<void()> action);

// As another program might: right after the armed thread's look number `count` (from 1) at the
// state of an open file named `name` (its fstat), `action` runs. Once.
void AfterStating(const std::string& name, int count, std::function<void()> action);

// As another program might: right after the armed thread's next listing of a folder has come to
// its end, `action` runs. Once.
void AfterListing(std::function<void()> action);

// Every call named `name` fails with `error`, as on a file system that refuses it outright.
void FailEvery(const std::string& name, int error);

}  // namespace faults
