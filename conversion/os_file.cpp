/*
 * Holds the steps of replacing a file that do not depend on the system, built on calls such as
 * KindOf, CreateExclusively and ReadAt that each system supplies. CreateBeside and
 * RemoveStalePending share one naming rule, PendingPrefix plus decimal digits, so that a later run
 * recognises what an earlier one left behind. Failures come back as error codes, some pairing a
 * system number with a text of our own.
 */
#include "conversion/os_file.hpp"

#include <chrono>
#include <string_view>
#include <thread>

#include "conversion/os_file_system.hpp"

namespace Module1::os {
namespace {

// Whether `name` is one CreateBeside makes from `prefix`: the prefix and a number.
bool IsPendingName(std::string_view name, std::string_view prefix) {
  // For the prefix ".a." the name ".a.57" passes, while ".a." alone and ".a.5.77", a new file of
  // the target "a.5", do not.
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  name.remove_prefix(prefix.size());
  return name.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// Up to eight attempts with seven waits between them, 1000 ms in all. `worth_waiting` is asked
// right after a failed attempt, so it can judge the failure that attempt recorded; it is not asked
// after the last one.
bool TryWithWaits(const std::function<bool()>& attempt,
                  const std::function<bool()>& worth_waiting) {
  static constexpr int kWaitsMs[] = {10, 20, 40, 80, 160, 320, 370};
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

void RemoveStalePending(const Folder& folder, const std::string& target, const FileIdentity& keep) {
  const std::string prefix = PendingPrefix(target);
  for (const std::string& name : NamesIn(folder)) {
    if (IsPendingName(name, prefix)) RemoveUnlessOwned(folder, name, keep);
  }
}

}  // namespace Module1::os
