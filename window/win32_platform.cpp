#include "window/win32_platform.hpp"

#include <commdlg.h>

#include <cstdio>
#include <string>

#include "conversion/os_file.hpp"
#include "conversion/win32_text.hpp"

// The command's codes are the system's own, so they pass through unchanged.
static_assert(static_cast<UINT>(Buttons::Ok) == MB_OK);
static_assert(static_cast<UINT>(Buttons::YesNoCancel) == MB_YESNOCANCEL);
static_assert(static_cast<int>(Module1::Answer::Ok) == IDOK);
static_assert(static_cast<int>(Module1::Answer::Cancel) == IDCANCEL);
static_assert(static_cast<int>(Module1::Answer::Yes) == IDYES);
static_assert(static_cast<int>(Module1::Answer::No) == IDNO);

namespace {

// Room for the longest path Windows accepts, counted in characters.
constexpr DWORD kPathCharacters = 32768;

}  // namespace

std::string Win32Platform::ShowOpen(const std::string& DialogTitle) {
  std::wstring chosen(kPathCharacters, L'\0');
  const std::wstring title = Widen(DialogTitle);
  // No filter, initial folder, default extension or options: the dialog's own defaults, which
  // leave the chosen file's folder as the current directory.
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = kPathCharacters;
  dialog.lpstrTitle = title.c_str();
  if (!::GetOpenFileNameW(&dialog)) {
    // Zero is a cancel; anything else is the dialog failing, which the user is told of.
    if (const DWORD error = ::CommDlgExtendedError()) {
      char notice[96];
      std::snprintf(notice, sizeof notice, "The open-file dialog failed with error 0x%04lX.",
                    static_cast<unsigned long>(error));
      ShowMessage(notice, Buttons::Ok, Module1::kAppTitle, Icon::Warning);
    }
    return {};
  }
  chosen.resize(chosen.find(L'\0'));
  // The name must reach the file layer as it is: a name that has no UTF-8 form is refused.
  std::string name;
  if (!NarrowExactly(chosen, name)) {
    const std::error_code error = Module1::os::LastError();
    ShowMessage("The chosen file's name cannot be used: error " + std::to_string(error.value()) +
                    "\r\n" + error.message(),
                Buttons::Ok, Module1::kAppTitle, Icon::Warning);
    return {};
  }
  return name;
}

Module1::Answer Win32Platform::ShowMessage(const std::string& prompt, Buttons buttons,
                                           const std::string& title, Icon icon) {
  // Windows breaks the lines of a message box at CR LF, so the prompt goes as it is.
  UINT type = static_cast<UINT>(buttons);
  if (buttons == Buttons::YesNoCancel) type |= MB_DEFBUTTON1;
  if (icon == Icon::Warning) type |= MB_ICONWARNING;
  switch (::MessageBoxW(owner_, Widen(prompt).c_str(), Widen(title).c_str(), type)) {
    case IDOK:
      return Module1::Answer::Ok;
    case IDYES:
      return Module1::Answer::Yes;
    case IDNO:
      return Module1::Answer::No;
    default:  // IDCANCEL, or no box at all: nothing is tried again
      return Module1::Answer::Cancel;
  }
}

// The window's close destroys it, which posts the quit that ends the message loop.
void Win32Platform::EndProgram() { ::PostMessageW(owner_, WM_CLOSE, 0, 0); }
