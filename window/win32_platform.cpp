#include "window/win32_platform.hpp"

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "conversion/game_view_windows.hpp"
#include "conversion/os_file.hpp"
#include "conversion/win32_text.hpp"
#include "window/win32_com_ptr.hpp"

// The command's codes are the system's own, so they pass through unchanged.
static_assert(static_cast<UINT>(Buttons::Ok) == MB_OK);
static_assert(static_cast<UINT>(Buttons::YesNoCancel) == MB_YESNOCANCEL);
static_assert(static_cast<int>(Module1::Answer::Ok) == IDOK);
static_assert(static_cast<int>(Module1::Answer::Cancel) == IDCANCEL);
static_assert(static_cast<int>(Module1::Answer::Yes) == IDYES);
static_assert(static_cast<int>(Module1::Answer::No) == IDNO);

namespace {

// The item's path in the file system; fails for an item that has none.
HRESULT PathOf(IShellItem* item, std::wstring& named) {
  wchar_t* path = nullptr;
  const HRESULT result = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
  if (SUCCEEDED(result)) named = path;
  ::CoTaskMemFree(path);
  return result;
}

// An older game under Program Files sees its folder with what it wrote in the VirtualStore, and
// the player knows the folder as the game shows it. The dialog shows no such files in the real
// folder, so a folder that has a twin is shown as that twin; the first time only, so that Back
// returns to the real folder and its own files. Lives on the stack for one dialog.
class TwinFolders final : public IFileDialogEvents {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IFileDialogEvents) {
      *object = static_cast<IFileDialogEvents*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
    IShellItem* shown = nullptr;
    if (FAILED(dialog->GetFolder(&shown))) return S_OK;
    const ComPtr<IShellItem> folder(shown);
    std::wstring path;
    if (FAILED(PathOf(folder.get(), path))) return S_OK;
    std::wstring twin = Module1::os::TwinFolderShown(path);
    if (twin.empty() || !seen_.insert(path).second) return S_OK;
    // The dialog enters another folder only once it is done entering this one: from its
    // message loop, where the message posted here comes in turn.
    IOleWindow* window = nullptr;
    if (FAILED(dialog->QueryInterface(IID_PPV_ARGS(&window)))) return S_OK;
    HWND hwnd = nullptr;
    const HRESULT got = ComPtr<IOleWindow>(window)->GetWindow(&hwnd);
    if (FAILED(got) || !::SetWindowSubclass(hwnd, Subclass, 0, reinterpret_cast<DWORD_PTR>(this))) {
      return S_OK;
    }
    dialog_ = dialog;
    twin_ = std::move(twin);
    ::PostMessageW(hwnd, ShowTwinMessage(), 0, 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                             FDE_SHAREVIOLATION_RESPONSE*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*,
                                        FDE_OVERWRITE_RESPONSE*) override {
    return E_NOTIMPL;
  }

 private:
  static UINT ShowTwinMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"KelthavenJournalParser-twin-folder");
    return message;
  }

  // The twin is entered as the player would enter it: its path in the name box, and Open. The
  // dialog's SetFolder would say the same, but Wine takes it for the next dialog only.
  static LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR id, DWORD_PTR data) {
    auto* twins = reinterpret_cast<TwinFolders*>(data);
    if (message == ShowTwinMessage() && !twins->twin_.empty()) {
      twins->dialog_->SetFileName(std::exchange(twins->twin_, {}).c_str());
      ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, IDOK)));
      twins->dialog_->SetFileName(L"");
      return 0;
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(hwnd, Subclass, id);
    return ::DefSubclassProc(hwnd, message, wparam, lparam);
  }

  // Named as the dialog names them, which is the same each time for one folder.
  std::set<std::wstring> seen_;
  IFileDialog* dialog_ = nullptr;
  std::wstring twin_;
};

// A system error code, or an HRESULT (which Windows describes as well), with its description.
std::error_code WindowsError(HRESULT result) {
  ::SetLastError(HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result)
                                                            : static_cast<DWORD>(result));
  return Module1::os::LastError();
}

// The argument as the program's start-up code splits its command line: in quotation marks if
// it has a blank or a quotation mark, backslashes doubled where a quotation mark follows them.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// The program an installed application registers for its name, as Windows' Run box finds it.
std::wstring RegisteredProgram(const wchar_t* name) {
  const std::wstring key =
      std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + name;
  for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t path[MAX_PATH * 4];
    DWORD size = sizeof path;
    if (::RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &size) ==
            ERROR_SUCCESS &&
        ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
      return path;
    }
  }
  return {};
}

}  // namespace

std::string Win32Platform::ShowOpen(const std::string& DialogTitle) {
  // The common item dialog, which Windows also shows for GetOpenFileNameW, with no filter,
  // initial folder, default extension or options of ours; its one event handler shows a
  // folder under Program Files as the game sees it (TwinFolders, above).
  const auto failed = [&](HRESULT result) {
    char notice[96];
    std::snprintf(notice, sizeof notice, "The open-file dialog failed with error 0x%08lX.",
                  static_cast<unsigned long>(result));
    ShowMessage(notice, Buttons::Ok, Module1::kAppTitle, Icon::Warning);
    return std::string();
  };
  IFileOpenDialog* made = nullptr;
  if (const HRESULT result = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_PPV_ARGS(&made));
      FAILED(result)) {
    return failed(result);
  }
  const ComPtr<IFileOpenDialog> dialog(made);
  TwinFolders twins;
  DWORD cookie = 0;
  // Without them the dialog still shows every real folder as it is.
  const bool advised = SUCCEEDED(dialog->Advise(&twins, &cookie));
  dialog->SetTitle(Widen(DialogTitle).c_str());
  const HRESULT shown = dialog->Show(owner_);
  if (advised) dialog->Unadvise(cookie);
  // A cancel is no failure; anything else the user is told of.
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {};
  if (FAILED(shown)) return failed(shown);
  IShellItem* result = nullptr;
  if (const HRESULT got = dialog->GetResult(&result); FAILED(got)) return failed(got);
  const ComPtr<IShellItem> item(result);
  std::wstring chosen;
  if (const HRESULT named = PathOf(item.get(), chosen); FAILED(named)) return failed(named);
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

std::size_t Win32Platform::ShowNotice(const std::string& notice,
                                      const std::vector<std::string>& more) {
  // A task dialog: a message box with buttons of its own, which keyboards and screen readers
  // use as they use a message box's. OK is a button of ours numbered as Cancel, so that Escape
  // and the close box press it (Wine's task dialog ignores Escape where it has no Cancel); the
  // others are numbered after Windows' answers.
  constexpr int kFirstButton = 100;
  std::vector<std::wstring> texts{L"OK"};
  for (const std::string& text : more) texts.push_back(Widen(text));
  std::vector<TASKDIALOG_BUTTON> buttons{{IDCANCEL, texts[0].c_str()}};
  for (std::size_t i = 1; i < texts.size(); ++i) {
    buttons.push_back({kFirstButton + static_cast<int>(i) - 1, texts[i].c_str()});
  }
  const std::wstring content = Widen(notice);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner_;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = L"";
  config.pszContent = content.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.data();
  config.nDefaultButton = IDCANCEL;
  int chosen = IDCANCEL;
  if (const HRESULT shown = ::TaskDialogIndirect(&config, &chosen, nullptr, nullptr);
      FAILED(shown)) {
    // Without a task dialog the player is still told, with OK alone.
    ShowMessage(notice, Buttons::Ok, "", Icon::None);
    return 0;
  }
  const int index = chosen - kFirstButton;
  return index >= 0 && index < static_cast<int>(more.size()) ? static_cast<std::size_t>(index) + 1
                                                             : 0;
}

std::error_code Win32Platform::ShowInFolder(const std::string& file) {
  std::wstring path;
  if (!WidenExactly(file, path)) return Module1::os::LastError();
  PIDLIST_ABSOLUTE parsed = nullptr;
  if (const HRESULT result = ::SHParseDisplayName(path.c_str(), nullptr, &parsed, 0, nullptr);
      FAILED(result)) {
    return WindowsError(result);
  }
  const std::unique_ptr<ITEMIDLIST_ABSOLUTE, decltype(&::ILFree)> item(parsed, &::ILFree);
  // Explorer opens the folder that holds the item, with the item selected.
  const HRESULT opened = ::SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0);
  return FAILED(opened) ? WindowsError(opened) : std::error_code{};
}

std::string Win32Platform::FindLibreOffice() {
  std::string program;
  return NarrowExactly(RegisteredProgram(L"soffice.exe"), program) ? program : std::string();
}

std::error_code Win32Platform::Start(const std::string& program,
                                     const std::vector<std::string>& arguments) {
  std::wstring path;
  if (!WidenExactly(program, path)) return Module1::os::LastError();
  std::wstring command = Quoted(path);
  for (const std::string& argument : arguments) {
    std::wstring wide;
    if (!WidenExactly(argument, wide)) return Module1::os::LastError();
    command += L' ' + Quoted(wide);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return Module1::os::LastError();
  }
  // The program goes on by itself; its handles are not needed here.
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {};
}

// The window's close destroys it, which posts the quit that ends the message loop.
void Win32Platform::EndProgram() { ::PostMessageW(owner_, WM_CLOSE, 0, 0); }
