// Stands in for an antivirus scanner: opens a file without sharing it, tells the test through
// a named event that it holds it, and lets go after a while.
// Usage: hold_file PATH MILLISECONDS EVENT
#include <windows.h>

#include <cwchar>
#include <memory>

namespace {

using Handle = std::unique_ptr<void, decltype(&::CloseHandle)>;

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 4) return 2;
  HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  Handle held(file, &::CloseHandle);
  const Handle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]), &::CloseHandle);
  if (!event || !::SetEvent(event.get())) return 1;
  ::Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  return 0;
}
