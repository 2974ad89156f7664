#pragma once

#include "conversion/os_file.hpp"

namespace Module1 {

// While one lives, a file that has just been replaced, held open across the rename, is closed
// by a helper thread: the file system frees the replaced file's blocks right then, and that wait
// is nobody's business. The helper only closes files, never touches content, and is joined when
// the scope ends. Without one, or without a thread to be had, the file is closed at once.
class CloseInBackground {
 public:
  CloseInBackground();
  ~CloseInBackground();
  CloseInBackground(const CloseInBackground&) = delete;
  CloseInBackground& operator=(const CloseInBackground&) = delete;
};

void CloseReplaced(os::File replaced);

}  // namespace Module1
