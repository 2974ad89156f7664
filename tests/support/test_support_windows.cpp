#include "tests/support/test_support_windows.hpp"

#include <windows.h>

#include "conversion/os_file.hpp"
#include "tests/support/test_support.hpp"

namespace test {

int OpenDescriptors() {
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
}

const SystemWords kMissingFile = WordsOf(ERROR_FILE_NOT_FOUND);
// CreateFileW refuses to open a folder as a file.
const SystemWords kFolderAsFile = WordsOf(ERROR_ACCESS_DENIED);
const SystemWords kAccessDenied = WordsOf(ERROR_ACCESS_DENIED);

}  // namespace test
