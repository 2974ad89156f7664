#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace test {

// What a child reports when the machine refuses what a test needs, so that the test is skipped.
inline const std::string kSkip = "skip: ";

inline std::string Refused(const std::string& what) {
  return kSkip + what + ": " + std::strerror(errno);
}

// Mounts made from here on are seen by this process alone. Empty when that worked.
inline std::string EnterPrivateMounts() {
  if (::unshare(CLONE_NEWNS) != 0) return Refused("no mount namespace of its own");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Refused("the mounts could not be made private");
  }
  return "";
}

// Runs `body` in a forked child, so that what it changes (limits, mounts, its user) touches
// nothing outside it, and hands back the text the child returned.
inline std::string InAChild(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::string report = body();
    for (std::size_t done = 0; done < report.size();) {
      const ssize_t put = ::write(pipe_ends[1], report.data() + done, report.size() - done);
      if (put <= 0) ::_exit(1);
      done += put;
    }
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string report;
  char chunk[512];
  for (ssize_t got; (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;)
    report.append(chunk, got);
  ::close(pipe_ends[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return "no child";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report : "the child did not end normally";
}

}  // namespace test
