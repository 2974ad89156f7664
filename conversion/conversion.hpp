#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>

#include "conversion/ask_user.hpp"
#include "conversion/os_file.hpp"

namespace Module1 {

// The passes read their file, and the copy the journal, in pieces of this size: the memory a
// pass holds stays small whatever the file's size, about one piece and the search text. A piece
// this small stays in the processor's cache from its read to its last copy: pieces of a MiB made
// a MiB's conversion 5 % slower, and the copy's pieces of 256 KiB 2 %.
inline constexpr std::size_t kReadPiece = std::size_t{64} << 10;

// What one conversion owns, from the copy of the journal to its last pass, and shares with no
// other: its folder, held from the start so that no name it uses goes through the current
// directory (a relative journal name, which the copy opens as given, is still read against the
// current directory); the working copy's name in it; the lock that keeps every other conversion out
// of the folder; the new file's early flush; and the helper thread that closes replaced files.
// Nothing of the process is changed for it, so conversions in one process do not meet, except
// that one waits for the other's folder.
class Conversion {
 public:
  // A conversion of `WorkFilePath`, a name in `folder`. Tests and the fuzzer make the piece
  // small, so that small files and search texts cross many of them; a piece of 0 would never
  // move on.
  Conversion(std::string folder, std::string WorkFilePath, std::size_t piece = kReadPiece)
      : folder_path_(std::move(folder)),
        work_path_(std::move(WorkFilePath)),
        piece_(std::max<std::size_t>(piece, 1)) {}
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  // The helper is joined before the folder and its lock go.
  ~Conversion() { JoinCloser(); }

  const std::string& WorkFilePath() const { return work_path_; }
  const os::Folder& folder() const { return folder_; }
  std::size_t piece() const { return piece_; }

  // Opens the folder and takes it for this conversion alone, waiting briefly for another one to
  // end, and then removes the new files that earlier runs left there and no running conversion
  // owns, never the journal at `journal`, whatever its name. Retried while the user answers
  // Yes; false once the user gives up. Once taken, the folder stays this conversion's until it
  // ends; later calls do nothing.
  bool Claim(const AskUser& ask, const std::string& journal = {});

  os::EarlyFlush& early_flush() { return early_flush_; }

  // Closes the replaced file on the helper thread, or here and now when there is no thread to
  // be had; the helper closes one file at a time, and is handed nothing but that file.
  void CloseReplaced(os::File replaced);

 private:
  void JoinCloser() {
    if (closer_.joinable()) closer_.join();
  }

  // Opens the folder, once; retried while the user answers Yes, false once the user gives up.
  bool OpenFolder(const AskUser& ask);

  std::string folder_path_;
  std::string work_path_;
  std::size_t piece_;
  os::Folder folder_;
  os::File folder_lock_;
  bool claimed_ = false;
  os::EarlyFlush early_flush_;
  std::thread closer_;
};

}  // namespace Module1
