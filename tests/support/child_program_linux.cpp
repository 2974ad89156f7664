/*
 * Forks and executes a sibling of the test's own binary, then follows it through waitpid. A child
 * can be reaped only once, so whichever of Running and Finish does it saves the exit code and
 * resets process_ to -1. After that Kill does nothing and Finish returns the saved code.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/child_program.hpp"

namespace test {

ChildProgram::ChildProgram(const std::string& name, const std::vector<std::string>& arguments) {
  const std::string program =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // A failed fork leaves -1 in process_, which reads as not started; a failed execv shows up later
  // as exit code 127.
  const pid_t child = ::fork();
  if (child == 0) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  process_ = child;
}

bool ChildProgram::Running() {
  if (process_ <= 0) return false;
  int status = 0;
  const pid_t ended = ::waitpid(static_cast<pid_t>(process_), &status, WNOHANG);
  if (ended == 0) return true;
  exit_code_ = ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  process_ = -1;
  return false;
}

bool ChildProgram::Made(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(path)) return true;
    // The child may create the file and end between the two checks, so the path is looked at once
    // more.
    if (!Running()) return std::filesystem::exists(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void ChildProgram::Kill() {
  if (process_ <= 0) return;
  ::kill(static_cast<pid_t>(process_), SIGKILL);
  Finish();
}

int ChildProgram::Finish() {
  if (process_ <= 0) return exit_code_;
  int status = 0;
  const pid_t ended = ::waitpid(static_cast<pid_t>(process_), &status, 0);
  process_ = -1;
  exit_code_ = ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exit_code_;
}

}  // namespace test
