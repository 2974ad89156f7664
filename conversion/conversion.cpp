#include "conversion/conversion.hpp"

#include <system_error>
#include <utility>

namespace Module1 {

bool Conversion::OpenFolder(const AskUser& ask) {
  return folder_.is_open() ||
         RunStep(folder_path_, ask, [&] { return os::OpenFolder(folder_path_, folder_); });
}

bool Conversion::Claim(const AskUser& ask, const std::string& journal) {
  if (claimed_) return true;
  if (!OpenFolder(ask)) return false;
  // While another conversion runs, the user is told of the output it is writing; any other
  // failure names what the lock is taken on. On Linux the busy error's number is that of
  // "changed" too: only its category tells them apart.
  std::string locked;
  if (!RunStep(ask, [&] {
        const std::error_code error = os::LockFolder(folder_, work_path_, folder_lock_, locked);
        return FileError{error, error == os::FolderBusyError() ? work_path_ : locked};
      })) {
    return false;
  }
  claimed_ = true;
  // Only under the folder's lock: before it, the sweep would remove a running conversion's new
  // file between its close and its rename.
  os::RemoveStalePending(folder_, work_path_, journal);
  return true;
}

void Conversion::CloseReplaced(os::File replaced) {
  if (!replaced.is_open()) return;
  JoinCloser();
  try {
    // Nothing was written through it, so its close has nothing to report.
    closer_ = std::thread([replaced = std::move(replaced)]() mutable { (void)replaced.Close(); });
  } catch (const std::system_error&) {
    // No thread to be had: the file, left behind, is closed here and now.
  }
}

}  // namespace Module1
