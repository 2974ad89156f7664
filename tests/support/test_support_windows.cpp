#include <windows.h>

#include "conversion/os_file.hpp"
#include "tests/support/test_support.hpp"

namespace test {

int OpenDescriptors() {
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
}

std::error_code MissingFileError() {
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  return Module1::os::LastError();
}

// CreateFileW refuses to open a folder as a file.
std::error_code FolderAsFileError() {
  ::SetLastError(ERROR_ACCESS_DENIED);
  return Module1::os::LastError();
}

}  // namespace test
