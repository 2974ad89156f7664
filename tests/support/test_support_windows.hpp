#pragma once

#include <windows.h>

#include <string>

#include "conversion/os_file.hpp"

namespace test {

// The retry prompt for the system's error `number` at `path`, in the system's own words, which
// Wine's differ from Windows'.
inline std::string PromptFor(const std::string& path, DWORD number) {
  ::SetLastError(number);
  return "Error " + std::to_string(number) + " processing file " + path + "\r\n" +
         Module1::os::LastError().message() + "\r\nTry again?";
}

}  // namespace test
