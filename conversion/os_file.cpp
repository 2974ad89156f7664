#include "conversion/os_file.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>

#include "conversion/os_file_system.hpp"

namespace Module1::os {
namespace {

// Whether `name` is one CreateBeside makes from `prefix`: the prefix and a number. The other
// hidden names beside the output (the prefix and "lock" or "probe") must never be digits, or the
// sweep would take them.
bool IsPendingName(std::string_view name, std::string_view prefix) {
  // For the prefix ".a." the name ".a.57" passes, while ".a." alone and ".a.5.77", a new file of
  // the target "a.5", do not.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  name.remove_prefix(prefix.size());
  return name.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether two names are the same, letters' case aside, as Windows takes them: the sweep errs on
// the side of keeping a file.
bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

using std::chrono::nanoseconds;

// How long a file must have held still before its copy is taken for one whole save. A save's
// writes follow each other within milliseconds; a second leaves room for a writer that a busy
// machine sets aside for a while, and costs nothing for a journal saved before.
constexpr nanoseconds kLongerThanASavePauses = std::chrono::seconds(1);

// What a file's last-write time cannot tell apart. Times in whole seconds come from a file system
// that keeps no finer ones: FAT (two seconds), or exFAT through FUSE (one), taken as two. Finer
// times tick no coarser than Windows' clock, whose 16 ms the pause above covers.
nanoseconds TimesCannotShow(std::int64_t written) {
  return written % 1000000000 == 0 ? std::chrono::seconds(2) : nanoseconds(0);
}

}  // namespace

std::error_code NotRegularFileError() {
  static const ExplainedErrors not_regular("Not a regular file");
  return {kExplainedNumbers.not_regular, not_regular};
}

std::error_code WaitUntilStill(const File& file, const FileState& opened) {
  const nanoseconds still_for = TimesCannotShow(opened.written) + kLongerThanASavePauses;
  // A file being cut to nothing shows its new length before its new times (Linux stamps them once
  // the cut is done): an empty file is judged as written now, the start of a save that cuts first.
  const std::int64_t since =
      opened.length == 0 ? std::max(opened.written, FileClockNow()) : opened.written;
  // A time in the future never grows old: the wait is bounded, and a file unchanged through all
  // of it held still, since any write would have brought its time back to now.
  const auto give_up = std::chrono::steady_clock::now() + still_for;
  for (;;) {
    const nanoseconds age(FileClockNow() - since);
    if (age > still_for) return {};
    const auto now = std::chrono::steady_clock::now();
    if (now >= give_up) return {};
    std::this_thread::sleep_for(
        std::min<nanoseconds>(still_for - age + nanoseconds(1), give_up - now));
    FileState state;
    if (const std::error_code error = StateOf(file, state)) return error;
    if (state != opened) return ChangedWhileReadError();
  }
}

bool TryWithWaits(const std::function<bool()>& attempt,
                  const std::function<bool()>& worth_waiting) {
  for (const int wait : kWaitsMs) {
    if (attempt()) return true;
    if (!worth_waiting()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
  return attempt();
}

std::error_code ChangedWhileReadError() {
  // Static because an error_code keeps only a pointer to its category, which must outlive every
  // copy.
  static const ExplainedErrors changed("The journal changed while it was read");
  return {kExplainedNumbers.changed_while_read, changed};
}

std::error_code ShortenedError() {
  static const ExplainedErrors shortened("The file was shortened while it was read");
  return {kExplainedNumbers.shortened, shortened};
}

std::error_code FolderBusyError() {
  static const ExplainedErrors busy("Another conversion of this folder is running");
  return {kExplainedNumbers.folder_busy, busy};
}

std::string PendingPrefix(const std::string& target) {
  std::string prefix;
  prefix.reserve(target.size() + 2);
  prefix += '.';
  prefix += target;
  prefix += '.';
  return prefix;
}

std::error_code ReadExactly(const File& file, char* buffer, std::size_t size,
                            std::uint64_t offset) {
  while (size > 0) {
    std::size_t got = 0;
    if (const std::error_code error = ReadAt(file, buffer, size, offset, got)) return error;
    // A read of nothing means the end of the file; without this check the loop would never finish.
    if (got == 0) return ShortenedError();
    buffer += got;
    size -= got;
    offset += got;
  }
  return {};
}

std::error_code CreateBeside(const Folder& folder, const std::string& target, File& file,
                             std::string& created) {
  TargetKind existing;
  if (const std::error_code error = KindOf(folder, target, existing)) return error;
  // Judged by the file's own marks, so that an administrator too leaves a file made read-only
  // alone, as the user asked.
  if (existing.regular && existing.read_only) return AccessDeniedError();

  const std::string prefix = PendingPrefix(target);
  auto seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (ProcessNumber() << 32);
  for (int attempt = 0;; ++attempt) {
    // The remainder keeps the number to nine digits at most, and a taken name moves on to the next
    // number.
    std::string candidate = prefix + std::to_string(seed++ % 1000000000ULL);
    bool taken = false;
    const std::error_code error = CreateExclusively(folder, candidate, file, taken);
    if (!error) {
      created = std::move(candidate);
      break;
    }
    // Only a taken name is worth another try, and the 101st failure is final.
    if (!taken || attempt == 100) return error;
  }
  // `created` and `file` are already set here, so a caller that gets an error from CarryOver still
  // has the new file to remove.
  return existing.regular ? CarryOver(file, existing) : std::error_code{};
}

void RemoveStalePending(const Folder& folder, const std::string& target,
                        const std::string& journal) {
  const std::string prefix = PendingPrefix(target);
  const std::string journal_name = journal.empty() ? std::string() : SplitPath(journal).second;
  for (const std::string& name : NamesIn(folder)) {
    // By its name, the journal is kept whatever file the game has put there since the listing.
    if (!IsPendingName(name, prefix) || SameName(name, journal_name)) continue;
    HeldLeftover held;
    if (!HoldLeftover(folder, name, held) || !held.regular) continue;
    // The journal's identity is taken once the leftover is held, not before the listing: a save
    // that renames a new file over the journal meanwhile cannot make it look like a leftover.
    if (!journal.empty() && IdentityOf(journal) == held.identity) continue;
    RemoveHeldLeftover(folder, name, held);
  }
}

}  // namespace Module1::os
