#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/os_file.hpp"

// What each system's body of the file layer gives the rules in os_file.cpp, and the rules those
// bodies use themselves. Only the file layer and its tests include it.
namespace Module1::os {

// The waits between the tries of TryWithWaits, in milliseconds, longer each time: about a
// second in all, long enough for another conversion's brief hold, short enough that the user
// is soon asked about one that does not end.
inline constexpr std::array<int, 7> kWaitsMs = {10, 20, 40, 80, 160, 320, 370};

// Tries `attempt` (true when it succeeds) again while `worth_waiting` says its failure may be
// brief, after each of the waits above; the last try's outcome stands.
bool TryWithWaits(const std::function<bool()>& attempt, const std::function<bool()>& worth_waiting);

// Up to `size` bytes from `offset`; `got` is 0 at the file's end. ReadExactly is built on it.
std::error_code ReadAt(const File& file, char* buffer, std::size_t size, std::uint64_t offset,
                       std::size_t& got);

// The name the new files beside `target` begin with: hidden, and telling whose they are.
std::string PendingPrefix(const std::string& target);

// What is at a name that a new file is to replace.
struct TargetKind {
  bool regular = false;
  // Its owner took away every right to write it (Linux: no write bit; Windows: the read-only
  // attribute).
  bool read_only = false;
  // Linux: its permission bits, which the new file takes.
  unsigned mode = 0;
};
std::error_code KindOf(const Folder& folder, const std::string& name, TargetKind& kind);

// Creates `name` in `folder`, for reading and writing, failing when it exists (`taken` then
// says so); the new file is this process's until it is closed, and waits unseen.
std::error_code CreateExclusively(const Folder& folder, const std::string& name, File& file,
                                  bool& taken);

// What the new file takes of the file it replaces; a courtesy that fails only for a cause the
// user must see.
std::error_code CarryOver(const File& file, const TargetKind& replaced);

std::error_code AccessDeniedError();

// Pipes, devices and consoles are refused: reading them could block or never end.
std::error_code NotRegularFileError();

// The system's numbers for the errors whose words are the program's own (os_file.cpp): each
// the number of a call that may succeed if made again, or of a read past the end.
struct ExplainedNumbers {
  int changed_while_read;
  int shortened;
  int folder_busy;
  int not_regular;
};
extern const ExplainedNumbers kExplainedNumbers;

std::uint64_t ProcessNumber();

// The names in `folder`; what cannot be listed is left out.
std::vector<std::string> NamesIn(const Folder& folder);

// A leftover the sweep has opened, without following a link, and holds, so that no running
// conversion owns it while it is judged.
struct HeldLeftover {
  File file;
  FileIdentity identity;
  bool regular = false;
};

// Opens and holds `name` in `folder`; false when it cannot be, as when a running conversion owns
// it (Linux: it is locked; Windows: it is open sharing nothing).
bool HoldLeftover(const Folder& folder, const std::string& name, HeldLeftover& held);

// Removes the leftover `held`, but only as long as `name` still names it.
void RemoveHeldLeftover(const Folder& folder, const std::string& name, const HeldLeftover& held);

// The time now by the clock the file system stamps a write with, in nanoseconds since 1970 (UTC).
std::int64_t FileClockNow();

}  // namespace Module1::os
