#include <objbase.h>
#include <ole2.h>
#include <windows.h>

#include <memory>
#include <string>
#include <system_error>

#include "conversion/app_info.hpp"
#include "conversion/os_file.hpp"
#include "conversion/win32_text.hpp"
#include "window/win32_main_window.hpp"

namespace {

// The system's number and description of why the window could not be made.
void ReportStartFailure(const std::error_code& error) {
  const std::string notice = "The window could not be created: error " +
                             std::to_string(error.value()) + "\r\n" + error.message();
  ::MessageBoxW(nullptr, Widen(notice).c_str(), Widen(KJP_APP_TITLE).c_str(), MB_OK | MB_ICONERROR);
}

// The open-file dialog and the screen readers' notes on the window are COM objects of this
// thread, and a drop on the window comes through OLE.
class ComApartment {
 public:
  ComApartment()
      : initialized_(SUCCEEDED(
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))),
        ole_(SUCCEEDED(::OleInitialize(nullptr))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (ole_) ::OleUninitialize();
    if (initialized_) ::CoUninitialize();
  }

 private:
  bool initialized_;
  bool ole_;
};

// The program's name among the session's objects, held from its start to its end: the installer
// and the uninstaller look for it and ask the player to close the program before they replace
// or remove its files.
class RunningMark {
 public:
  RunningMark() : handle_(::CreateMutexW(nullptr, FALSE, L"" KJP_RUNNING_MUTEX)) {}
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;
  ~RunningMark() {
    if (handle_) ::CloseHandle(handle_);
  }

 private:
  // Null if the system could not make it: the program runs all the same, and only the installer
  // cannot tell that it is open.
  HANDLE handle_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  const RunningMark running;
  const ComApartment com;
  const std::unique_ptr<Form1> form = Form1::Create(instance);
  if (!form) {
    const std::error_code error = Module1::os::LastError();
    ReportStartFailure(error);
    return error.value() ? error.value() : 1;
  }
  form->Show(show_command);
  return RunMessageLoop(form->window());
}
