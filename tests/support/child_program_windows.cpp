/*
 * Starts a sibling executable with CreateProcessW and follows it through its process handle.
 * Running only polls and leaves the handle open after the program ends, so that Finish can still
 * read the exit code. Finish alone closes the handle and resets process_ to -1, and Kill ends by
 * calling it.
 */
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "conversion/win32_text.hpp"
#include "tests/support/child_program.hpp"
#include "tests/support/test_support.hpp"

namespace test {
namespace {

HANDLE Process(std::intptr_t process) { return reinterpret_cast<HANDLE>(process); }

}  // namespace

ChildProgram::ChildProgram(const std::string& name, const std::vector<std::string>& arguments) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  // From C:\t\a.exe and the name b this makes "C:\t\b.exe", quoted so that spaces in the folder do
  // not split it.
  std::wstring command =
      L"\"" + self.substr(0, self.find_last_of(L'\\') + 1) + Widen(name) + L".exe\"";
  for (const std::string& argument : arguments) command += L" \"" + Widen(argument) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &started)) {
    ::CloseHandle(started.hThread);
    process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
  }
}

bool ChildProgram::Running() {
  return process_ != -1 && ::WaitForSingleObject(Process(process_), 0) == WAIT_TIMEOUT;
}

bool ChildProgram::Made(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(PathOf(path))) return true;
    if (!Running()) return std::filesystem::exists(PathOf(path));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void ChildProgram::Kill() {
  if (process_ == -1) return;
  ::TerminateProcess(Process(process_), 9);
  // TerminateProcess returns before the program is gone; the wait in Finish covers the rest.
  Finish();
}

int ChildProgram::Finish() {
  if (process_ == -1) return -1;
  ::WaitForSingleObject(Process(process_), INFINITE);
  DWORD code = 0;
  // The code has to be read while the handle is still open.
  const bool known = ::GetExitCodeProcess(Process(process_), &code);
  ::CloseHandle(Process(process_));
  process_ = -1;
  return known ? static_cast<int>(code) : -1;
}

}  // namespace test
