#include <windows.h>

#include "conversion/os_file.hpp"
#include "tests/support/test_support.hpp"

namespace test {

int OpenDescriptors() {
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
}

namespace {

// Wine words the system's errors otherwise than Windows: the words come from the system itself.
SystemWords WordsOf(DWORD error) {
  ::SetLastError(error);
  return {static_cast<int>(error), Module1::os::LastError().message()};
}

}  // namespace

const SystemWords kMissingFile = WordsOf(ERROR_FILE_NOT_FOUND);
// CreateFileW refuses to open a folder as a file.
const SystemWords kFolderAsFile = WordsOf(ERROR_ACCESS_DENIED);

}  // namespace test
