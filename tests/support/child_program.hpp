#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// Another program of the tests' own, from the folder the test runs from, started with the given
// arguments; killed, if it still runs, when this goes. One body per system.
class ChildProgram {
 public:
  ChildProgram(const std::string& name, const std::vector<std::string>& arguments);
  ~ChildProgram() { Kill(); }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Whether it has made the file at `path`, waited for as long as it runs (half a minute at
  // most); false once it has ended without.
  bool Made(const std::string& path);

  // Ends it at once, as kill -9 or the task manager would, and waits until it is gone.
  void Kill();

  // Waits for it to end; its exit code, or -1 if it did not end normally.
  int Finish();

  // Whether it was started and has not been waited for.
  bool started() const { return process_ != -1; }

  // The system's own name for it, to wait on beside other things: its process handle on
  // Windows, its process number on Linux.
  std::intptr_t handle() const { return process_; }

 private:
  bool Running();

  std::intptr_t process_ = -1;
  // Once it has ended and been waited for.
  int exit_code_ = -1;
};

}  // namespace test
