#include "window/win32_main_window.hpp"

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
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
using Form1Layout::Row::Label2;
using Form1Layout::Row::Label3;
using Form1Layout::Row::Text1;
constexpr wchar_t kText1Name[] = L"About this program";
// Posted by a drop: the command runs once the drop is over.
constexpr UINT kConvertDropped = WM_APP + 1;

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

// Whether `text` in `font`, centred and wrapped as the labels and the button draw it, fits
// `width` by `height` pixels; `wrap` false keeps it to one line.
bool TextFits(HDC dc, HFONT font, const std::wstring& text, int width, int height, bool wrap) {
  const HGDIOBJ before = ::SelectObject(dc, font ? font : ::GetStockObject(SYSTEM_FONT));
  RECT needed{0, 0, width, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_CENTER | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  ::SelectObject(dc, before);
  return needed.right - needed.left <= width && needed.bottom - needed.top <= height;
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
      if (wparam == SPI_SETNONCLIENTMETRICS) {
        RECT frame;
        ::GetWindowRect(window_, &frame);
        Arrange(::GetDpiForWindow(window_), &frame);
      }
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

// The scale at which the button's text and the notices fit in the message font: 1 where the
// table was drawn for the font, more for a larger one.
double Form1::FittingScale(UINT dpi, HFONT message_font) const {
  const HDC dc = ::GetDC(window_);
  // The button's edge and the room its focus rectangle takes, on each side.
  const int button_x = 2 * ::MulDiv(6, static_cast<int>(dpi), 96);
  const int button_y = 2 * ::MulDiv(4, static_cast<int>(dpi), 96);
  const std::wstring button = Widen(Form1Layout::kControls[Command1].text);
  const std::wstring label2 = Widen(Form1Layout::kControls[Label2].text);
  const std::wstring label3 = Widen(Form1Layout::kControls[Label3].text);
  const double scale = Form1Layout::SmallestFittingScale([&](double candidate) {
    const Form1Layout::Placement place = Form1Layout::Place(dpi, candidate);
    const Form1Layout::Rect& b = place.controls[Command1];
    const Form1Layout::Rect& l2 = place.controls[Label2];
    const Form1Layout::Rect& l3 = place.controls[Label3];
    return TextFits(dc, message_font, button, b.width - button_x, b.height - button_y, false) &&
           TextFits(dc, message_font, label2, l2.width, l2.height, true) &&
           TextFits(dc, message_font, label3, l3.width, l3.height, true);
  });
  ::ReleaseDC(window_, dc);
  return scale;
}

// Lays the window out at `dpi` in the system's current message font: the frame around a client
// area of the table's twips, at the scale at which the texts fit, centred on the work area at
// first, later where the system suggests.
void Form1::Arrange(UINT dpi, const RECT* suggested) {
  // The new fonts are in place before the old ones are freed.
  std::array<UniqueFont, Form1Layout::kControls.size()> design_fonts;
  UniqueFont message_font = MessageFont(dpi);
  scale_ = FittingScale(dpi, message_font.get());
  const Form1Layout::Placement place = Form1Layout::Place(dpi, scale_);

  RECT frame{0, 0, place.client_width, place.client_height};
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
    // A window larger than the work area keeps its top left corner, and its caption, on it.
    origin = {std::max(work.left, work.left + (work.right - work.left - width) / 2),
              std::max(work.top, work.top + (work.bottom - work.top - height) / 2)};
  }
  ::SetWindowPos(window_, nullptr, origin.x, origin.y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

  for (std::size_t row = 0; row < controls_.size(); ++row) {
    const Control& control = Form1Layout::kControls[row];
    if (control.font.face) design_fonts[row] = DesignFont(control.font, dpi);
    const HFONT font = control.font.face ? design_fonts[row].get() : message_font.get();
    const Form1Layout::Rect& r = place.controls[row];
    ::SetWindowPos(controls_[row], nullptr, r.left, r.top, r.width, r.height,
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
