#include "window/win32_main_window.hpp"

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <utility>
#include <vector>

#include "conversion/win32_text.hpp"
#include "window/convert_command.hpp"
#include "window/journal_drop.hpp"
#include "window/win32_platform.hpp"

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

UniqueFont DesignFont(const char* face_name, double points, UINT dpi) {
  LOGFONTW font{};
  // Points in hundredths keep 9.75 exact.
  const int centipoints = static_cast<int>(std::lround(points * 100));
  font.lfHeight = -::MulDiv(centipoints, static_cast<int>(dpi), 7200);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = Widen(face_name);
  std::wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return UniqueFont(::CreateFontIndirectW(&font));
}

// The system's message font at this DPI; none leaves the controls with the system font.
std::optional<LOGFONTW> MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    return std::nullopt;
  }
  return metrics.lfMessageFont;
}

// The controls' fonts: the message font for the rows without a face of their own, and the
// rows' own, grown with the message font; every one shrunk by `shrink`.
struct Fonts {
  UniqueFont message;
  std::array<UniqueFont, Form1Layout::kControls.size()> design;

  HFONT of(std::size_t row) const {
    return Form1Layout::kControls[row].font.face ? design[row].get() : message.get();
  }
};

Fonts MakeFonts(UINT dpi, const std::optional<LOGFONTW>& message, double shrink) {
  Fonts fonts;
  double system_points = Form1Layout::kDesignSystemPoints;
  if (message) {
    LOGFONTW font = *message;
    if (shrink != 1) font.lfHeight = static_cast<LONG>(std::lround(font.lfHeight * shrink));
    fonts.message = UniqueFont(::CreateFontIndirectW(&font));
    system_points = std::abs(message->lfHeight) * 72.0 / dpi;
  }
  for (std::size_t row = 0; row < fonts.design.size(); ++row) {
    const Control& control = Form1Layout::kControls[row];
    if (!control.font.face) continue;
    fonts.design[row] =
        DesignFont(control.font.face, Form1Layout::FontPoints(control, system_points, shrink), dpi);
  }
  return fonts;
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

// The DrawText flags with which each kind of control draws its text: the button on one line in
// its middle, the labels as SS_CENTER (with SS_CENTERIMAGE, one line) does, the text box its
// lines centred.
UINT DrawFormat(const Control& row) {
  switch (row.kind) {
    case Kind::PushButton:
      return DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    case Kind::TextBox:
      return DT_CENTER | DT_EXPANDTABS | DT_NOPREFIX;
    case Kind::Label:
      break;
  }
  const UINT lines =
      row.alignment == Form1Layout::Alignment::Centred ? DT_SINGLELINE | DT_VCENTER : 0;
  return DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX | lines;
}

// Where `text` lies when DrawText draws it in a `width` by `height` rectangle: the box it
// computes, joined with the ink it leaves. Under Wine a line's ink can run several pixels wider
// than the box; on Windows a ClearType fringe can pass it.
Form1Layout::Rect DrawnExtent(HDC dc, HFONT font, const std::wstring& text, int width, int height,
                              UINT format) {
  const HGDIOBJ font_before = ::SelectObject(dc, font ? font : ::GetStockObject(SYSTEM_FONT));
  RECT box{0, 0, width, height};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | format);
  const int box_width = box.right - box.left;
  const int box_height = box.bottom - box.top;
  ::SelectObject(dc, font_before);
  Form1Layout::Rect extent{(width - box_width) / 2,
                           format & DT_VCENTER ? (height - box_height) / 2 : 0, box_width,
                           box_height};
  // A text whose box does not fit does not fit: its ink need not be looked at.
  if (box_width > width || box_height > height) return extent;

  // Drawn on white with room around it, as the control draws it but unclipped.
  const int pad = std::max(8, width / 8);
  const int canvas_width = width + 2 * pad;
  const int canvas_height = height + 2 * pad;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = canvas_width;
  info.bmiHeader.biHeight = -canvas_height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const UniqueBitmap canvas(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const std::unique_ptr<HDC__, decltype(&::DeleteDC)> memory(::CreateCompatibleDC(dc), &::DeleteDC);
  // Without a canvas the box is all there is to go by.
  if (!canvas.get() || !memory) return extent;
  const HGDIOBJ canvas_before = ::SelectObject(memory.get(), canvas.get());
  const HGDIOBJ memory_font_before =
      ::SelectObject(memory.get(), font ? font : ::GetStockObject(SYSTEM_FONT));
  auto* const pixels = static_cast<std::uint32_t*>(bits);
  std::fill_n(pixels, static_cast<std::size_t>(canvas_width) * canvas_height, 0xFFFFFFu);
  ::SetTextColor(memory.get(), RGB(0, 0, 0));
  ::SetBkMode(memory.get(), TRANSPARENT);
  RECT at{pad, pad, pad + width, pad + height};
  ::DrawTextW(memory.get(), text.c_str(), static_cast<int>(text.size()), &at, format | DT_NOCLIP);
  ::GdiFlush();
  int left = canvas_width, top = canvas_height, right = -1, bottom = -1;
  for (int y = 0; y < canvas_height; ++y) {
    for (int x = 0; x < canvas_width; ++x) {
      if ((pixels[static_cast<std::size_t>(y) * canvas_width + x] & 0xFFFFFFu) == 0xFFFFFFu) {
        continue;
      }
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ::SelectObject(memory.get(), memory_font_before);
  ::SelectObject(memory.get(), canvas_before);
  if (right < 0) return extent;
  // With a pixel clear around the ink: a text whose ink runs to the control's edge may be cut.
  const int ink_left = std::min(extent.left, left - pad - 1);
  const int ink_top = std::min(extent.top, top - pad - 1);
  const int ink_right = std::max(extent.left + extent.width, right - pad + 2);
  const int ink_bottom = std::max(extent.top + extent.height, bottom - pad + 2);
  return {ink_left, ink_top, ink_right - ink_left, ink_bottom - ink_top};
}

// The window at `dpi` in the message font, within `largest` pixels of client area, with the
// fonts it was fitted with.
std::pair<Form1Layout::Fit, Fonts> FitWindow(HDC dc, UINT dpi,
                                             const std::optional<LOGFONTW>& message,
                                             Form1Layout::Size largest) {
  // The button's edge and the room its focus rectangle takes, on each side.
  const int button_x = ::MulDiv(6, static_cast<int>(dpi), 96);
  const int button_y = ::MulDiv(4, static_cast<int>(dpi), 96);
  std::array<std::wstring, Form1Layout::kControls.size()> texts;
  for (std::size_t row = 0; row < texts.size(); ++row) {
    texts[row] = Widen(Form1Layout::kControls[row].text);
  }
  Fonts fonts = MakeFonts(dpi, message, 1);
  double made_for = 1;
  const auto extent = [&](std::size_t row, const Form1Layout::Rect& room, double shrink) {
    if (shrink != made_for) {
      fonts = MakeFonts(dpi, message, shrink);
      made_for = shrink;
    }
    const Control& control = Form1Layout::kControls[row];
    if (control.kind != Kind::PushButton) {
      return DrawnExtent(dc, fonts.of(row), texts[row], room.width, room.height,
                         DrawFormat(control));
    }
    // The text within the edges, with the edges around it.
    const Form1Layout::Rect inner =
        DrawnExtent(dc, fonts.of(row), texts[row], room.width - 2 * button_x,
                    room.height - 2 * button_y, DrawFormat(control));
    return Form1Layout::Rect{inner.left, inner.top, inner.width + 2 * button_x,
                             inner.height + 2 * button_y};
  };
  const Form1Layout::Fit fit = Form1Layout::FitTexts(dpi, largest, extent);
  if (fit.shrink != made_for) fonts = MakeFonts(dpi, message, fit.shrink);
  return {fit, std::move(fonts)};
}

// The files of a dragged data object, held until it goes; none when it carries no files (text,
// or items that are not files, such as those in a ZIP folder).
class DraggedFiles {
 public:
  explicit DraggedFiles(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    held_ = data && SUCCEEDED(data->GetData(&format, &medium_));
  }
  DraggedFiles(const DraggedFiles&) = delete;
  DraggedFiles& operator=(const DraggedFiles&) = delete;
  ~DraggedFiles() {
    if (held_) ::ReleaseStgMedium(&medium_);
  }

  HDROP get() const {
    return held_ && medium_.tymed == TYMED_HGLOBAL ? static_cast<HDROP>(medium_.hGlobal) : nullptr;
  }

 private:
  STGMEDIUM medium_{};
  bool held_ = false;
};

// Each file of the drop, as JournalOfDrop takes it: a name with no UTF-8 form is an empty one.
std::vector<std::string> ItemsOf(HDROP drop) {
  std::vector<std::string> items(::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  for (UINT item = 0; item < items.size(); ++item) {
    std::wstring name(::DragQueryFileW(drop, item, nullptr, 0) + 1, L'\0');
    name.resize(::DragQueryFileW(drop, item, name.data(), static_cast<UINT>(name.size())));
    if (name.empty() || !NarrowExactly(name, items[item])) items[item].clear();
  }
  return items;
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
  design_fonts_ = std::move(fonts.design);
  message_font_ = std::move(fonts.message);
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

std::string Form1::JournalOf(IDataObject* data, DWORD allowed) const {
  // The journal is only read: a drag that offers no copy (a move would have its source delete
  // it) is refused.
  if (busy_ || !(allowed & DROPEFFECT_COPY)) return {};
  const DraggedFiles files(data);
  if (!files.get()) return {};
  return JournalOfDrop(ItemsOf(files.get()));
}

HRESULT Form1::DropTarget::QueryInterface(REFIID id, void** object) {
  if (!object) return E_POINTER;
  if (id == IID_IUnknown || id == IID_IDropTarget) {
    *object = static_cast<IDropTarget*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// What the cursor shows while the drag is over the window: a copy for a journal the window
// takes, and "no" for everything else.
HRESULT Form1::DropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  dragged_ = form_.JournalOf(data, *effect);
  *effect = dragged_.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
  return S_OK;
}

HRESULT Form1::DropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  const bool taken = !dragged_.empty() && !form_.busy_ && (*effect & DROPEFFECT_COPY);
  *effect = taken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT Form1::DropTarget::DragLeave() {
  dragged_.clear();
  return S_OK;
}

HRESULT Form1::DropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  dragged_.clear();
  std::string journal = form_.JournalOf(data, *effect);
  *effect = DROPEFFECT_NONE;
  if (journal.empty()) return S_OK;
  // The drag's source waits for the drop to be over, so the command runs after it, from the
  // message loop; until then the window is busy already, and takes no click and no other drop.
  if (!::PostMessageW(form_.window_, kConvertDropped, 0, 0)) {
    return HRESULT_FROM_WIN32(::GetLastError());
  }
  form_.busy_ = true;
  form_.dropped_ = std::move(journal);
  *effect = DROPEFFECT_COPY;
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
