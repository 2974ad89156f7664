#pragma once

#include <windows.h>

#include <string>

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

}  // namespace test
