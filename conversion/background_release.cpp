#include "conversion/background_release.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace Module1 {
namespace {

// The helper of the living ReleaseInBackground, if any; one view at a time.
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

void ReleaseReplaced(os::View view) {
  if (!releasing_in_background || view.text().empty()) return;
  JoinReleaser();
  try {
    releaser = std::thread([view = std::move(view)]() mutable { view.Release(); });
  } catch (const std::system_error&) {
    // No thread to be had: the view, left behind, goes here and now.
  }
}

}  // namespace Module1
