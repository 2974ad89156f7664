#include "conversion/conversion.hpp"

#include <system_error>
#include <utility>

namespace Module1 {

bool Conversion::Claim(const AskUser& ask) {
  if (claimed_) return true;
  if (!RunStep(work_path_, ask, [&] { return os::LockFolderOf(work_path_, folder_lock_); })) {
    return false;
  }
  claimed_ = true;
  os::RemoveStalePending(work_path_);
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
