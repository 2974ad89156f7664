#pragma once

#include <cstddef>
#include <string>
#include <thread>

#include "conversion/ask_user.hpp"
#include "conversion/os_file.hpp"

namespace Module1 {

// A pass searches and copies a file stretch by stretch of this size and, behind the read
// position, lets go of the pages read every stretch, which keeps the memory it holds small
// whatever the file's size: about two stretches and the search text.
inline constexpr std::size_t kDropStretch = std::size_t{16} << 20;

// What one conversion of a working copy owns, from the copy of the journal to its last pass:
// the working copy's path, the lock that keeps every other conversion out of its folder, the new
// file's early flush, and the helper thread that closes replaced files. A file that has just been
// replaced, held open across the rename, is closed by that helper: the file system frees the
// replaced file's blocks right then, and that wait is nobody's business. The helper is handed
// the file it closes and shares nothing else; it is joined before the folder is let go.
class Conversion {
 public:
  // Tests and the fuzzer make the stretch small, so that small files and search texts cross
  // many of them.
  explicit Conversion(std::string work_path, std::size_t stretch = kDropStretch)
      : work_path_(std::move(work_path)), stretch_(stretch) {}
  ~Conversion() { JoinCloser(); }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  const std::string& work_path() const { return work_path_; }
  std::size_t stretch() const { return stretch_; }

  // Takes the working copy's folder for this conversion alone, waiting briefly for another one
  // to end, and then removes the new files that earlier runs left there and no running
  // conversion owns. Retried while the user answers Yes; false once the user gives up. Once
  // taken, the folder stays this conversion's until it ends.
  bool Claim(const AskUser& ask);

  os::EarlyFlush& early_flush() { return early_flush_; }

  // Closes the replaced file on the helper thread, or here and now when there is no thread to
  // be had; the helper closes one file at a time.
  void CloseReplaced(os::File replaced);

 private:
  void JoinCloser() {
    if (closer_.joinable()) closer_.join();
  }

  std::string work_path_;
  std::size_t stretch_;
  os::File folder_lock_;
  bool claimed_ = false;
  os::EarlyFlush early_flush_;
  // Last, so that it is joined before anything else goes.
  std::thread closer_;
};

}  // namespace Module1
