#include "window/win32_main_window.hpp"

#include <commctrl.h>

#include <cmath>
#include <cwchar>

#include "conversion/win32_text.hpp"
#include "window/convert_command.hpp"
#include "window/win32_platform.hpp"

namespace {

using Form1Layout::Control;
using Form1Layout::Kind;

constexpr wchar_t kClassName[] = L"KelthavenJournalParserForm1";
// Fixed single border: a caption and a close box, no sizing frame, no minimize or maximize.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
constexpr std::size_t kCommand1 = Form1Layout::RowOf("Command1");
static_assert(kCommand1 < Form1Layout::kControls.size());

int Pixels(int twips, UINT dpi) { return ::MulDiv(twips, static_cast<int>(dpi), 1440); }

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

UniqueFont DesignFont(const Form1Layout::Font& design, UINT dpi) {
  LOGFONTW font{};
  // Points in hundredths keep 9.75 exact.
  const int centipoints = static_cast<int>(std::lround(design.points * 100));
  font.lfHeight = -::MulDiv(centipoints, static_cast<int>(dpi), 7200);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = Widen(design.face);
  std::wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return UniqueFont(::CreateFontIndirectW(&font));
}

// The system's message font at this DPI; a null font leaves the control with the system font.
UniqueFont MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    return UniqueFont();
  }
  return UniqueFont(::CreateFontIndirectW(&metrics.lfMessageFont));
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
  // Windows sends no DPI change at creation: the window is sized once it knows its DPI.
  const UINT dpi = ::GetDpiForWindow(form->window_);
  form->PlaceFrame(dpi, nullptr);
  form->LayOut(dpi);
  return form;
}

Form1::~Form1() {
  if (window_) ::DestroyWindow(window_);
}

void Form1::Show(int show_command) {
  ::ShowWindow(window_, show_command);
  ::SetFocus(controls_[kCommand1]);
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
      PlaceFrame(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      LayOut(HIWORD(wparam));
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the focus leaves with the window and comes back to where it was.
      if (LOWORD(wparam) == WA_INACTIVE) {
        if (const HWND focus = ::GetFocus(); focus && ::IsChild(window_, focus)) focus_ = focus;
      } else {
        ::SetFocus(focus_ ? focus_ : controls_[kCommand1]);
      }
      return 0;
    case DM_GETDEFID:
      // Enter anywhere in the window presses the button.
      return MAKELRESULT(ControlId(kCommand1), DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(wparam) == ControlId(kCommand1) && HIWORD(wparam) == BN_CLICKED) {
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
    case WM_DESTROY:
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
  focus_ = controls_[kCommand1];
  return true;
}

// The frame around a client area of the table's twips; centred on the work area at first,
// later where the system suggests.
void Form1::PlaceFrame(UINT dpi, const RECT* suggested) {
  RECT frame{0, 0, Pixels(Form1Layout::kClientWidth, dpi), Pixels(Form1Layout::kClientHeight, dpi)};
  ::AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  POINT origin;
  if (suggested) {
    origin = {suggested->left, suggested->top};
  } else {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    origin = {work.left + (work.right - work.left - width) / 2,
              work.top + (work.bottom - work.top - height) / 2};
  }
  ::SetWindowPos(window_, nullptr, origin.x, origin.y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form1::LayOut(UINT dpi) {
  // The new fonts are in place before the old ones are freed.
  std::array<UniqueFont, Form1Layout::kControls.size()> design_fonts;
  UniqueFont message_font = MessageFont(dpi);
  for (std::size_t row = 0; row < controls_.size(); ++row) {
    const Control& control = Form1Layout::kControls[row];
    if (control.font.face) design_fonts[row] = DesignFont(control.font, dpi);
    const HFONT font = control.font.face ? design_fonts[row].get() : message_font.get();
    ::SetWindowPos(controls_[row], nullptr, Pixels(control.left, dpi), Pixels(control.top, dpi),
                   Pixels(control.width, dpi), Pixels(control.height, dpi),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(controls_[row], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // A new font brings the text box margins of its own; without them its longest line keeps
    // to one line at every DPI.
    if (control.kind == Kind::TextBox) {
      ::SendMessageW(controls_[row], EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
  }
  design_fonts_ = std::move(design_fonts);
  message_font_ = std::move(message_font);
  ::InvalidateRect(window_, nullptr, TRUE);
}

void Form1::Command1_Click() {
  busy_ = true;
  const HCURSOR before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  RunConvertCommand(*platform_);
  busy_ = false;
  ::SetCursor(before);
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
