#pragma once

#include "conversion/os_file.hpp"

namespace Module1 {

// While one lives, the view of a file that has just been replaced is let go of by a helper
// thread: the file system frees the replaced file's blocks right then, and that wait is nobody's
// business. The helper only unmaps views, never touches content, and is joined when the scope
// ends. Without one, or without a thread to be had, a view is let go of at once.
class ReleaseInBackground {
 public:
  ReleaseInBackground();
  ~ReleaseInBackground();
  ReleaseInBackground(const ReleaseInBackground&) = delete;
  ReleaseInBackground& operator=(const ReleaseInBackground&) = delete;
};

void ReleaseReplaced(os::View view);

}  // namespace Module1
