#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "conversion/os_file.hpp"
#include "tests/support/test_support.hpp"

namespace test {

// The system's own words for `error`, which Wine's differ from Windows'.
inline SystemWords WordsOf(DWORD error) {
  ::SetLastError(error);
  return {static_cast<int>(error), Module1::os::LastError().message()};
}

// The retry prompt for the system's error `number` at `path`, in the system's own words.
inline std::string PromptFor(const std::string& path, DWORD number) {
  return "Error " + std::to_string(number) + " processing file " + path + "\r\n" +
         WordsOf(number).description + "\r\nTry again?";
}

// A game's folder under this prefix's Program Files (x86) and its twin in the user's
// VirtualStore, both made for the test and removed after it.
class GameWithTwin {
 public:
  explicit GameWithTwin(const std::wstring& name)
      : game(std::filesystem::path(_wgetenv(L"ProgramFiles(x86)")) / name),
        twin(std::filesystem::path(_wgetenv(L"LOCALAPPDATA")) / L"VirtualStore" /
             L"Program Files (x86)" / name) {
    std::filesystem::create_directories(game);
    std::filesystem::create_directories(twin);
  }
  GameWithTwin(const GameWithTwin&) = delete;
  GameWithTwin& operator=(const GameWithTwin&) = delete;
  ~GameWithTwin() {
    std::error_code ignored;
    std::filesystem::remove_all(game, ignored);
    std::filesystem::remove_all(twin, ignored);
  }

  const std::filesystem::path game;
  const std::filesystem::path twin;
};

}  // namespace test
