#include <windows.h>

#include <memory>
#include <string>

#include "window/win32_main_window.hpp"

namespace {

// The system's number and description of why the window could not be made.
void ReportStartFailure(DWORD error) {
  wchar_t* description = nullptr;
  ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&description), 0, nullptr);
  const std::unique_ptr<wchar_t, decltype(&::LocalFree)> owner(description, &::LocalFree);
  const std::wstring notice = L"The window could not be created: error " + std::to_wstring(error) +
                              L"\r\n" + (description ? description : L"");
  ::MessageBoxW(nullptr, notice.c_str(), L"KelthavenJournalParser", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  const std::unique_ptr<Form1> form = Form1::Create(instance);
  if (!form) {
    const DWORD error = ::GetLastError();
    ReportStartFailure(error);
    return static_cast<int>(error ? error : 1);
  }
  form->Show(show_command);
  return RunMessageLoop(form->window());
}
