#include "conversion/background_release.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace Module1 {
namespace {

// The helper of the living ReleaseInBackground, if any; one file at a time.
bool releasing_in_background = false;
std::thread releaser;

void JoinReleaser() {
  if (releaser.joinable()) releaser.join();
}

}  // namespace

ReleaseInBackground::ReleaseInBackground() { releasing_in_background = true; }

ReleaseInBackground::~ReleaseInBackground() {
  JoinReleaser();
  releasing_in_background = false;
}

void ReleaseReplaced(os::File replaced) {
  if (!releasing_in_background || !replaced.is_open()) return;
  JoinReleaser();
  try {
    // Nothing was written through it, so its close has nothing to report.
    releaser = std::thread([replaced = std::move(replaced)]() mutable { (void)replaced.Close(); });
  } catch (const std::system_error&) {
    // No thread to be had: the file, left behind, is closed here and now.
  }
}

}  // namespace Module1
