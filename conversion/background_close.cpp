#include "conversion/background_close.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace Module1 {
namespace {

// The helper of the living CloseInBackground, if any; one file at a time.
bool closing_in_background = false;
std::thread closer;

void JoinCloser() {
  if (closer.joinable()) closer.join();
}

}  // namespace

CloseInBackground::CloseInBackground() { closing_in_background = true; }

CloseInBackground::~CloseInBackground() {
  JoinCloser();
  closing_in_background = false;
}

void CloseReplaced(os::File replaced) {
  if (!closing_in_background || !replaced.is_open()) return;
  JoinCloser();
  try {
    // Nothing was written through it, so its close has nothing to report.
    closer = std::thread([replaced = std::move(replaced)]() mutable { (void)replaced.Close(); });
  } catch (const std::system_error&) {
    // No thread to be had: the file, left behind, is closed here and now.
  }
}

}  // namespace Module1
