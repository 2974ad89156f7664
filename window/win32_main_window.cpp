#include "window/win32_main_window.hpp"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <utility>

#include "conversion/win32_text.hpp"
#include "window/convert_command.hpp"
#include "window/win32_platform.hpp"
#include "window/win32_text_fit.hpp"

namespace {

using Form1Layout::Control;
using Form1Layout::Kind;

constexpr wchar_t kClassName[] = L"KelthavenJournalParserForm1";
// Fixed single border: a caption and a close box, no sizing frame, no minimize or maximize.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
using Form1Layout::Row::Command1;
using Form1Layout::Row::Text1;
constexpr wchar_t kText1Name[] = L"About this program";
// Posted by a drop: the command runs once the drop is over.
constexpr UINT kConvertDropped = WM_APP + 1;

// Gives back a window's DC.
struct DcRelease {
  HWND window;
  void operator()(HDC dc) const { ::ReleaseDC(window, dc); }
};

struct ControlClass {
  const wchar_t* name;
  DWORD style;
};

ControlClass ClassOf(const Control& row) {
  switch (row.kind) {
    case Kind::PushButton:
      return {L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP};
    case Kind::TextBox:
      return {L"EDIT", ES_MULTILINE | ES_READONLY | ES_CENTER};
    case Kind::Label:
      break;
  }
  // SS_CENTER wraps; a one-line label sits in the middle of its height as well.
  const DWORD lines = row.alignment == Form1Layout::Alignment::Centred ? SS_CENTERIMAGE : 0;
  return {L"STATIC", SS_CENTER | SS_NOPREFIX | lines};
}

// The explanation is there to be read, not to be typed in: it never keeps the focus, so Tab,
// Enter and Escape always reach the window (an edit box with the focus would keep Tab and
// close the window on Escape). The focus goes back to the button, the window's one stop.
LRESULT CALLBACK Text1Proc(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                           DWORD_PTR button) {
  switch (message) {
    case WM_SETFOCUS:
      ::SetFocus(reinterpret_cast<HWND>(button));
      return 0;
    case WM_GETDLGCODE:
      // The dialog manager keeps Tab, Enter and Escape, as it does for a label.
      return DLGC_STATIC;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      return 0;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(box, &Text1Proc, 0);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(box, message, wparam, lparam);
}

bool RegisterForm1Class(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = procedure;
  form.hInstance = instance;
  form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = kClassName;
  // The program's icon is resource 1; a program without it gets the system's default.
  ::LoadIconMetric(instance, MAKEINTRESOURCEW(1), LIM_LARGE, &form.hIcon);
  ::LoadIconMetric(instance, MAKEINTRESOURCEW(1), LIM_SMALL, &form.hIconSm);
  return ::RegisterClassExW(&form) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

std::unique_ptr<Form1> Form1::Create(HINSTANCE instance, std::unique_ptr<Platform> platform) {
  if (!RegisterForm1Class(instance, &Form1::WindowProc)) return nullptr;
  auto form = std::make_unique<Form1>(Private{});
  const std::wstring caption = Widen(Form1Layout::kCaption);
  if (!::CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, form.get())) {
    return nullptr;
  }
  form->platform_ = platform ? std::move(platform) : std::make_unique<Win32Platform>(form->window_);
  form->drop_registration_ = ::RegisterDragDrop(form->window_, &form->drop_target_);
  if (SUCCEEDED(form->drop_registration_)) form->registered_drop_.reset(form->window_);
  // Windows sends no DPI change at creation: the window is sized once it knows its DPI.
  form->Arrange(::GetDpiForWindow(form->window_), nullptr);
  form->Annotate();
  return form;
}

Form1::~Form1() {
  if (window_) ::DestroyWindow(window_);
}

// Screen readers take the window's description and the explanation's name from these notes:
// the explanation would otherwise be named for the label before it, the heading.
void Form1::Annotate() {
  IAccPropServices* services = nullptr;
  annotation_ = ::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IAccPropServices, reinterpret_cast<void**>(&services));
  if (FAILED(annotation_)) return;
  annotations_.reset(services);
  const std::wstring description = Widen(Form1Layout::kText1);
  annotation_ = services->SetHwndPropStr(window_, OBJID_CLIENT, CHILDID_SELF,
                                         PROPID_ACC_DESCRIPTION, description.c_str());
  if (SUCCEEDED(annotation_)) {
    annotation_ = services->SetHwndPropStr(controls_[Text1], OBJID_CLIENT, CHILDID_SELF,
                                           PROPID_ACC_NAME, kText1Name);
  }
}

void Form1::Show(int show_command) {
  ::ShowWindow(window_, show_command);
  ::SetFocus(controls_[Command1]);
}

LRESULT CALLBACK Form1::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    form->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<Form1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return ::DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->window_ = nullptr;
    form->controls_ = {};
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  return form->Handle(message, wparam, lparam);
}

LRESULT Form1::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return MakeControls() ? 0 : -1;
    case WM_DPICHANGED:
      Arrange(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_SETTINGCHANGE:
      // A new message font: the window grows or shrinks to fit it, where it stands.
      if (wparam == SPI_SETNONCLIENTMETRICS) Arrange(::GetDpiForWindow(window_), nullptr);
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the focus leaves with the window and comes back to where it was.
      if (LOWORD(wparam) == WA_INACTIVE) {
        if (const HWND focus = ::GetFocus(); focus && ::IsChild(window_, focus)) focus_ = focus;
      } else {
        ::SetFocus(focus_ ? focus_ : controls_[Command1]);
      }
      return 0;
    case DM_GETDEFID:
      // Enter anywhere in the window presses the button.
      return MAKELRESULT(ControlId(Command1), DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(wparam) == ControlId(Command1) && HIWORD(wparam) == BN_CLICKED) {
        Command1_Click();
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      // Labels and the read-only text box sit on the button face, as the window does.
      const auto dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      // A system brush: never freed.
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
      if (busy_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case kConvertDropped:
      RunCommand([this, journal = std::exchange(dropped_, {})] {
        ConvertChosenJournal(*platform_, journal);
      });
      return 0;
    case WM_DESTROY:
      registered_drop_.reset();
      if (annotations_) {
        MSAAPROPID notes[] = {PROPID_ACC_DESCRIPTION};
        annotations_->ClearHwndProps(window_, OBJID_CLIENT, CHILDID_SELF, notes, 1);
        notes[0] = PROPID_ACC_NAME;
        annotations_->ClearHwndProps(controls_[Text1], OBJID_CLIENT, CHILDID_SELF, notes, 1);
      }
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

bool Form1::MakeControls() {
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // Made in the table's order, which is the tab order.
  for (std::size_t row = 0; row < controls_.size(); ++row) {
    const Control& control = Form1Layout::kControls[row];
    const ControlClass kind = ClassOf(control);
    controls_[row] = ::CreateWindowExW(
        0, kind.name, Widen(control.text).c_str(), WS_CHILD | WS_VISIBLE | kind.style, 0, 0, 0, 0,
        window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(row))), instance, nullptr);
    if (!controls_[row]) return false;
  }
  focus_ = controls_[Command1];
  return ::SetWindowSubclass(controls_[Text1], &Text1Proc, 0,
                             reinterpret_cast<DWORD_PTR>(controls_[Command1]));
}

// Lays the window out at `dpi` in the system's current message font: the frame around a client
// area of the table's twips, at the scale at which the texts fit within the work area, centred
// on it at first, later where it stands or where the system suggests.
void Form1::Arrange(UINT dpi, const RECT* suggested) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(suggested ? ::MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)
                              : ::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
  const RECT& work = monitor.rcWork;
  RECT edges{0, 0, 0, 0};
  ::AdjustWindowRectExForDpi(&edges, kStyle, FALSE, kExStyle, dpi);
  const Form1Layout::Size largest{(work.right - work.left) - (edges.right - edges.left),
                                  (work.bottom - work.top) - (edges.bottom - edges.top)};

  // The new fonts are in place before the old ones are freed.
  const std::unique_ptr<HDC__, DcRelease> dc(::GetDC(window_), DcRelease{window_});
  auto [fit, fonts] = FitWindow(dc.get(), dpi, MessageFont(dpi), largest);
  scale_ = fit.scale;
  const Form1Layout::Placement& place = fit.placement;

  RECT frame{0, 0, place.client_width, place.client_height};
  ::AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  POINT origin;
  if (suggested) {
    origin = {suggested->left, suggested->top};
  } else if (::IsWindowVisible(window_)) {
    // Grown or shrunk where it stands, and moved as far as it takes to stay on the work area.
    RECT now;
    ::GetWindowRect(window_, &now);
    origin = {std::max(work.left, std::min(now.left, work.right - width)),
              std::max(work.top, std::min(now.top, work.bottom - height))};
  } else {
    // A window larger than the work area keeps its top left corner, and its caption, on it.
    origin = {std::max(work.left, work.left + (work.right - work.left - width) / 2),
              std::max(work.top, work.top + (work.bottom - work.top - height) / 2)};
  }
  ::SetWindowPos(window_, nullptr, origin.x, origin.y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

  for (std::size_t row = 0; row < controls_.size(); ++row) {
    const Form1Layout::Rect& r = place.controls[row];
    ::SetWindowPos(controls_[row], nullptr, r.left, r.top, r.width, r.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(controls_[row], WM_SETFONT, reinterpret_cast<WPARAM>(fonts.of(row)), FALSE);
    // A new font brings the text box margins of its own; without them its longest line keeps
    // to one line at every DPI.
    if (Form1Layout::kControls[row].kind == Kind::TextBox) {
      ::SendMessageW(controls_[row], EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
  }
  fonts_ = std::move(fonts);
  ::InvalidateRect(window_, nullptr, TRUE);
}

void Form1::Command1_Click() {
  // The dialog and boxes are modal, yet a BM_CLICK or an accessibility action can still reach
  // the button while they are up: the command runs once at a time.
  if (busy_) return;
  RunCommand([this] { RunConvertCommand(*platform_); });
}

void Form1::RunCommand(const std::function<void()>& command) {
  busy_ = true;
  const HWND button = controls_[Command1];
  ::EnableWindow(button, FALSE);
  const HCURSOR before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  command();
  ::SetCursor(before);
  // The window may be on its way out: the command ends the program when it completes.
  if (!window_) return;
  ::EnableWindow(button, TRUE);
  busy_ = false;
  // Disabled, the button lost the focus; it has it again, now or when the window is active.
  focus_ = button;
  if (::GetActiveWindow() == window_) ::SetFocus(button);
}

HRESULT Form1::TakeDropped(std::string journal) {
  // The drag's source waits for the drop to be over, so the command runs after it, from the
  // message loop; until then the window is busy already, and takes no click and no other drop.
  if (!::PostMessageW(window_, kConvertDropped, 0, 0)) return HRESULT_FROM_WIN32(::GetLastError());
  busy_ = true;
  dropped_ = std::move(journal);
  // The drag's source, the file manager, is the foreground window, and a box this window owns
  // would open behind it. The target of a drop may take the foreground, and does so now, before
  // the command shows anything: in front of the file manager, and active (were that refused,
  // Windows would flash the window's button instead).
  ::SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetForegroundWindow(window_);
  return S_OK;
}

int RunMessageLoop(HWND window) {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!::IsDialogMessageW(window, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  return static_cast<int>(message.wParam);
}
