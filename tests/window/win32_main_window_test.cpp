#include "window/win32_main_window.hpp"

#include <gtest/gtest.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/app_info.hpp"
#include "conversion/win32_text.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/window/win32_form1_fixture.hpp"

namespace {

using Form1Layout::kControls;
namespace Row = Form1Layout::Row;

LOGFONTW FontOf(HWND window) {
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font,
               &font);
  return font;
}

using test::Win32Form1Test;

struct Pixels {
  int left, top, width, height;
  bool operator==(const Pixels&) const = default;
};

void PrintTo(const Pixels& p, std::ostream* out) {
  *out << p.left << "," << p.top << " " << p.width << "x" << p.height;
}

Pixels ToPixels(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// Where the placement for this DPI and scale puts every control and, unless the DPI is only
// announced, the client area.
void ExpectPlaced(const Form1& form, UINT dpi, double scale, bool client_too = true) {
  const Form1Layout::Placement place = Form1Layout::Place(dpi, scale);
  RECT client;
  ::GetClientRect(form.window(), &client);
  if (client_too) {
    EXPECT_EQ(client.right, place.client_width);
    EXPECT_EQ(client.bottom, place.client_height);
  }
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    RECT at;
    ::GetWindowRect(test::ControlOf(form, row), &at);
    ::MapWindowPoints(nullptr, form.window(), reinterpret_cast<POINT*>(&at), 2);
    const Form1Layout::Rect& r = place.controls[row];
    EXPECT_EQ(ToPixels(at), (Pixels{r.left, r.top, r.width, r.height})) << kControls[row].name;
  }
}

TEST_F(Win32Form1Test, ClientAreaAndControlsSitAtTheTwipsOfTheTableAtTheWindowsDpi) {
  const UINT dpi = ::GetDpiForWindow(form->window());
  // At 120 dpi Wine's Tahoma draws the trademark notice's first line wider than it measures it:
  // there the window grows by as much as that line needs.
  if (dpi == 120) {
    EXPECT_LE(scale(), 1.03);
  } else {
    EXPECT_EQ(scale(), 1);
  }
  ExpectPlaced(*form, dpi, scale());

  // Centred on the work area.
  RECT frame;
  ::GetWindowRect(form->window(), &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(form->window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 1);
}

TEST_F(Win32Form1Test, ADpiChangeMovesTheWindowAndLaysItOutAgainWithNewFonts) {
  const UINT before = ::GetDpiForWindow(form->window());
  const UINT after = before == 96 ? 144 : 96;
  const Form1Layout::Placement layout = Form1Layout::Place(after);
  const HFONT old_font =
      reinterpret_cast<HFONT>(::SendMessageW(control(Row::Label1), WM_GETFONT, 0, 0));
  RECT suggested{10, 20, 10 + 700, 20 + 500};
  ::SendMessageW(form->window(), WM_DPICHANGED, MAKEWPARAM(after, after),
                 reinterpret_cast<LPARAM>(&suggested));

  // The frame is sized for the new DPI, its borders still drawn at the old one.
  ExpectPlaced(*form, after, 1, false);
  RECT frame;
  ::GetWindowRect(form->window(), &frame);
  RECT expected{0, 0, layout.client_width, layout.client_height};
  ::AdjustWindowRectExForDpi(
      &expected, static_cast<DWORD>(::GetWindowLongW(form->window(), GWL_STYLE)), FALSE, 0, after);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.top, 20);
  EXPECT_EQ(frame.right - frame.left, expected.right - expected.left);
  EXPECT_EQ(frame.bottom - frame.top, expected.bottom - expected.top);

  EXPECT_EQ(FontOf(control(Row::Label1)).lfHeight, after == 144 ? -30 : -20);
  EXPECT_EQ(FontOf(control(Row::Text1)).lfHeight, after == 144 ? -20 : -13);
  // The old font was freed once the new one was in place.
  EXPECT_NE(reinterpret_cast<HFONT>(::SendMessageW(control(Row::Label1), WM_GETFONT, 0, 0)),
            old_font);
  EXPECT_EQ(::GetObjectType(old_font), 0u);
}

TEST_F(Win32Form1Test, IsAFixedWindowWithACloseBoxOnly) {
  const auto style = static_cast<DWORD>(::GetWindowLongW(form->window(), GWL_STYLE));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_EQ(TextOf(form->window()), L"" KJP_DISPLAY_NAME);
}

TEST_F(Win32Form1Test, ControlsShowTheTablesTextsInTheirKindsAndFonts) {
  const UINT dpi = ::GetDpiForWindow(form->window());
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(
      ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi));
  const struct {
    std::size_t row;
    const char* name;
    const wchar_t* window_class;
    DWORD style;
    const wchar_t* face;
    LONG height_at_96;
  } rows[] = {
      {Row::Command1, "Command1", L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP,
       metrics.lfMessageFont.lfFaceName, 0},
      {Row::Label1, "Label1", L"Static", SS_CENTER, L"MS Sans Serif", -20},
      {Row::Text1, "Text1", L"Edit", ES_MULTILINE | ES_READONLY | ES_CENTER, L"MS Sans Serif", -13},
      {Row::Label2, "Label2", L"Static", SS_CENTER, metrics.lfMessageFont.lfFaceName, 0},
      {Row::Label3, "Label3", L"Static", SS_CENTER, metrics.lfMessageFont.lfFaceName, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const HWND window = control(row.row);
    wchar_t window_class[32];
    ::GetClassNameW(window, window_class, 32);
    EXPECT_EQ(::_wcsicmp(window_class, row.window_class), 0) << Narrow(window_class);
    EXPECT_EQ(TextOf(window), Widen(kControls[row.row].text));
    const auto style = static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE));
    EXPECT_EQ(style & row.style, row.style);
    EXPECT_FALSE(style & WS_BORDER);
    EXPECT_FALSE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    const LOGFONTW font = FontOf(window);
    EXPECT_STREQ(font.lfFaceName, row.face);
    const LONG height = row.height_at_96 ? ::MulDiv(row.height_at_96, static_cast<int>(dpi), 96)
                                         : metrics.lfMessageFont.lfHeight;
    EXPECT_EQ(font.lfHeight, height);
  }
  // Text1 keeps its three lines with their CR LF.
  EXPECT_EQ(::SendMessageW(control(Row::Text1), EM_GETLINECOUNT, 0, 0), 4);
}

TEST_F(Win32Form1Test, TextAndLabelsSitOnTheButtonFace) {
  const HDC dc = ::GetDC(form->window());
  for (const std::size_t row : {Row::Text1, Row::Label2}) {
    const char* name = kControls[row].name;
    const auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageW(form->window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(control(row))));
    EXPECT_EQ(brush, ::GetSysColorBrush(COLOR_BTNFACE)) << name;
    EXPECT_EQ(::GetBkColor(dc), ::GetSysColor(COLOR_BTNFACE)) << name;
  }
  ::ReleaseDC(form->window(), dc);
}

TEST_F(Win32Form1Test, TheButtonHasTheFocusAndLeadsTheTabOrder) {
  EXPECT_EQ(::GetFocus(), control(Row::Command1));
  // The dialog manager walks the controls in their z-order, which is the table's.
  std::vector<HWND> order;
  for (HWND child = ::GetWindow(form->window(), GW_CHILD); child;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    order.push_back(child);
  }
  ASSERT_EQ(order.size(), kControls.size());
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    EXPECT_EQ(order[row], control(row)) << kControls[row].name;
  }
  // The button is the only stop, so Tab leaves the focus on it.
  EXPECT_EQ(::GetNextDlgTabItem(form->window(), control(Row::Command1), FALSE),
            control(Row::Command1));
  EXPECT_EQ(::GetNextDlgTabItem(form->window(), control(Row::Command1), TRUE),
            control(Row::Command1));
}

TEST_F(Win32Form1Test, EnterAndSpaceRunTheConvertCommandUnderABusyCursor) {
  HCURSOR during = nullptr;
  platform->on_open = [&] { during = ::GetCursor(); };
  const HWND button = control(Row::Command1);
  const auto key = [&](UINT message, WPARAM virtual_key) {
    MSG press{button, message, virtual_key, 1, 0, {}};
    if (!::IsDialogMessageW(form->window(), &press)) {
      ::TranslateMessage(&press);
      ::DispatchMessageW(&press);
    }
    Pump();
  };
  key(WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(platform->dialog_titles.size(), 1u);
  key(WM_KEYDOWN, VK_SPACE);
  key(WM_KEYUP, VK_SPACE);
  EXPECT_EQ(platform->dialog_titles.size(), 2u);
  EXPECT_EQ(platform->dialog_titles.front(), "Browse to Journal");
  EXPECT_EQ(during, ::LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_NE(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT));
}

// A message that reaches the window as the message loop would give it: through the dialog
// manager first.
void Deliver(HWND window, HWND to, UINT message, WPARAM wparam, LPARAM lparam = 0) {
  MSG sent{to, message, wparam, lparam, 0, {}};
  if (!::IsDialogMessageW(window, &sent)) {
    ::TranslateMessage(&sent);
    ::DispatchMessageW(&sent);
  }
}

// The explanation never keeps the focus, so Tab cannot be trapped in it and Escape, which an
// edit box with the focus turns into the window's close, never ends the program.
TEST_F(Win32Form1Test, ClicksTabAndEscapeLeaveTheFocusOnTheButtonAndTheWindowOpen) {
  const HWND text = control(Row::Text1);
  const HWND button = control(Row::Command1);
  Deliver(form->window(), text, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
  Deliver(form->window(), text, WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
  Pump();
  EXPECT_EQ(::GetFocus(), button);
  ::SetFocus(text);
  EXPECT_EQ(::GetFocus(), button);
  for (const HWND to : {button, text}) {
    for (const WPARAM key : {VK_TAB, VK_ESCAPE}) {
      Deliver(form->window(), to, WM_KEYDOWN, key);
      Deliver(form->window(), to, WM_KEYUP, key);
      Pump();
      ASSERT_TRUE(::IsWindow(form->window())) << key;
      EXPECT_EQ(::GetFocus(), button) << key;
    }
  }
  EXPECT_TRUE(platform->dialog_titles.empty());
}

// A click sent while the dialog is up (a screen reader's default action is one) is refused; the
// button is disabled until the command is over and then has the focus again.
TEST_F(Win32Form1Test, TheCommandRunsOnceAtATimeAndGivesTheFocusBackToTheButton) {
  const HWND button = control(Row::Command1);
  bool enabled_during = true;
  platform->on_open = [&] {
    // Pressed during the first dialog only, so that a second one shows as a count, not a loop.
    if (platform->dialog_titles.size() > 1) return;
    enabled_during = ::IsWindowEnabled(button);
    ::SendMessageW(button, BM_CLICK, 0, 0);
    ::SendMessageW(form->window(), WM_COMMAND,
                   MAKEWPARAM(Form1::ControlId(Row::Command1), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    Pump();
  };
  ::SendMessageW(button, BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(platform->dialog_titles.size(), 1u);
  EXPECT_FALSE(enabled_during);
  EXPECT_TRUE(::IsWindowEnabled(button));
  EXPECT_EQ(::GetFocus(), button);
}

// The system's message font, larger for one test and given back after it; the window is told,
// as Windows tells every window, and lays itself out again.
class LargerMessageFont {
 public:
  explicit LargerMessageFont(double factor) {
    before_.cbSize = sizeof before_;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof before_, &before_, 0);
    NONCLIENTMETRICSW larger = before_;
    larger.lfMessageFont.lfHeight =
        static_cast<LONG>(std::lround(before_.lfMessageFont.lfHeight * factor));
    // Not written to the user's profile: the change lasts only while the test runs.
    ::SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof larger, &larger, 0);
  }
  ~LargerMessageFont() {
    ::SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof before_, &before_, 0);
  }

 private:
  NONCLIENTMETRICSW before_{};
};

LOGFONTW MessageFontAt(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
  return metrics.lfMessageFont;
}

// The box of what a control paints besides its background, in its client area's pixels, as it
// paints on the screen; right and bottom are the last pixels painted.
RECT InkOf(HWND control) {
  RECT client;
  ::GetClientRect(control, &client);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP canvas = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC dc = ::CreateCompatibleDC(nullptr);
  const HGDIOBJ before = ::SelectObject(dc, canvas);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  // A DIB's pixels are blue, green, red from the lowest byte.
  const std::uint32_t background =
      (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  auto* const pixels = static_cast<std::uint32_t*>(bits);
  const auto count = static_cast<std::size_t>(client.right) * client.bottom;
  std::fill_n(pixels, count, background);
  ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                 PRF_CLIENT | PRF_ERASEBKGND);
  ::GdiFlush();
  RECT ink{client.right, client.bottom, -1, -1};
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) {
      if ((pixels[static_cast<std::size_t>(y) * client.right + x] & 0xFFFFFFu) == background) {
        continue;
      }
      ink = {std::min(ink.left, static_cast<LONG>(x)), std::min(ink.top, static_cast<LONG>(y)),
             std::max(ink.right, static_cast<LONG>(x)), std::max(ink.bottom, static_cast<LONG>(y))};
    }
  }
  ::SelectObject(dc, before);
  ::DeleteDC(dc);
  ::DeleteObject(canvas);
  return ink;
}

// Whether the button's text, as it draws it, fits within its edges and focus rectangle.
bool ButtonTextFits(HWND button, UINT dpi) {
  const std::wstring text = Widen(kControls[Row::Command1].text);
  RECT room;
  ::GetClientRect(button, &room);
  const HDC dc = ::GetDC(button);
  const HGDIOBJ before =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, room.right, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_CENTER | DT_SINGLELINE);
  ::SelectObject(dc, before);
  ::ReleaseDC(button, dc);
  const int edge_x = ::MulDiv(6, static_cast<int>(dpi), 96);
  const int edge_y = ::MulDiv(4, static_cast<int>(dpi), 96);
  return needed.right + 2 * edge_x <= room.right && needed.bottom + 2 * edge_y <= room.bottom;
}

// What every text of the window must do at any DPI and font: lie wholly within its control and
// within the client area, with a pixel clear of each edge (a cut text's ink runs to the edge);
// the explanation keep its three lines; the window lie within the work area; and the heading
// and the explanation grow with the message font beyond the 9 points the table goes with.
void ExpectEveryTextFits(const Form1& form, UINT dpi, double scale) {
  RECT client;
  ::GetClientRect(form.window(), &client);
  for (const std::size_t row : {Row::Label1, Row::Text1, Row::Label2, Row::Label3}) {
    SCOPED_TRACE(kControls[row].name);
    RECT at;
    ::GetWindowRect(test::ControlOf(form, row), &at);
    ::MapWindowPoints(nullptr, form.window(), reinterpret_cast<POINT*>(&at), 2);
    const RECT ink = InkOf(test::ControlOf(form, row));
    // Of the control, what the client area shows.
    const LONG visible_right = std::min(at.right, client.right) - at.left;
    const LONG visible_bottom = std::min(at.bottom, client.bottom) - at.top;
    ASSERT_GE(ink.right, 0) << "nothing drawn";
    EXPECT_GE(ink.left, 1);
    EXPECT_GE(ink.top, 1);
    EXPECT_LE(ink.right, visible_right - 2);
    EXPECT_LE(ink.bottom, visible_bottom - 2);
  }
  EXPECT_TRUE(ButtonTextFits(test::ControlOf(form, Row::Command1), dpi));
  EXPECT_EQ(::SendMessageW(test::ControlOf(form, Row::Text1), EM_GETLINECOUNT, 0, 0), 4);

  RECT frame;
  ::GetWindowRect(form.window(), &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(form.window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  EXPECT_GE(frame.left, work.left);
  EXPECT_GE(frame.top, work.top);
  EXPECT_LE(frame.right, work.right);
  EXPECT_LE(frame.bottom, work.bottom);

  // The heading and the explanation as large against the notices' font as designed, or more.
  const LOGFONTW message = MessageFontAt(dpi);
  const double shrink =
      static_cast<double>(FontOf(test::ControlOf(form, Row::Label2)).lfHeight) / message.lfHeight;
  const double ratio = std::max(1.0, std::abs(message.lfHeight) * 72.0 / dpi / 9);
  const double label1 = -20.0 * dpi / 96 * ratio * shrink;
  const double text1 = -13.0 * dpi / 96 * ratio * shrink;
  EXPECT_NEAR(FontOf(test::ControlOf(form, Row::Label1)).lfHeight, label1, 1);
  EXPECT_NEAR(FontOf(test::ControlOf(form, Row::Text1)).lfHeight, text1, 1);
  EXPECT_STREQ(FontOf(test::ControlOf(form, Row::Label1)).lfFaceName, L"MS Sans Serif");
  std::printf(
      "%u dpi, message font %ld: scale %.2f, fonts shrunk by %.2f, heading %ld, "
      "explanation %ld, client %ld x %ld, frame %ld x %ld in %ld x %ld\n",
      dpi, message.lfHeight, scale, shrink, FontOf(test::ControlOf(form, Row::Label1)).lfHeight,
      FontOf(test::ControlOf(form, Row::Text1)).lfHeight, client.right, client.bottom,
      frame.right - frame.left, frame.bottom - frame.top, work.right - work.left,
      work.bottom - work.top);
}

TEST_F(Win32Form1Test, EveryTextFitsAtTheDefaultFont) {
  ExpectEveryTextFits(*form, ::GetDpiForWindow(form->window()), scale());
}

// A larger message font grows the whole window until every text fits: the heading and the
// explanation with it.
TEST_F(Win32Form1Test, ALargerMessageFontGrowsTheWindowAndEveryFontUntilEveryTextFits) {
  const UINT dpi = ::GetDpiForWindow(form->window());
  const LONG before = FontOf(control(Row::Label1)).lfHeight;
  const LONG before_notices = FontOf(control(Row::Label2)).lfHeight;
  const double scale_before = scale();
  for (const double factor : {1.25, 1.6, 2.0}) {
    SCOPED_TRACE(factor);
    const LargerMessageFont larger(factor);
    ::SendMessageW(form->window(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    // The notices' font is the message font, smaller only where the work area is too small.
    EXPECT_GE(FontOf(control(Row::Label2)).lfHeight, MessageFontAt(dpi).lfHeight);
    EXPECT_LT(FontOf(control(Row::Label2)).lfHeight, before_notices);
    EXPECT_GT(scale(), 1);
    ExpectEveryTextFits(*form, dpi, scale());
    if (factor == 2.0) {
      EXPECT_LT(FontOf(control(Row::Label1)).lfHeight, before * 3 / 2);
    }
  }
  ::SendMessageW(form->window(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_EQ(scale(), scale_before);
  ExpectPlaced(*form, dpi, scale_before);
}

// At 192 dpi with the message font doubled the window would be larger than a 1280 x 1024 screen
// (Wine's null display is 1024 x 768): it is as large as the work area allows, and every font
// is smaller by as much as the texts need to fit.
TEST_F(Win32Form1Test, AtTheLargestSettingsTheWindowStaysWithinTheWorkAreaAndEveryTextFits) {
  const LargerMessageFont larger(2);
  RECT suggested{0, 0, 100, 100};
  ::SendMessageW(form->window(), WM_DPICHANGED, MAKEWPARAM(192, 192),
                 reinterpret_cast<LPARAM>(&suggested));
  ExpectEveryTextFits(*form, 192, scale());
  RECT frame;
  ::GetWindowRect(form->window(), &frame);
  EXPECT_LE(frame.right - frame.left, 1280);
  EXPECT_LE(frame.bottom - frame.top, 1024);
  EXPECT_GT(scale(), 1);
}

// What a screen reader learns of a window through the system's accessibility proxies.
struct AccessibleView {
  bool found = false;
  long role = 0;
  std::wstring name;
  std::wstring description;
  long state = 0;
};

std::wstring Take(HRESULT result, BSTR text) {
  std::wstring taken = SUCCEEDED(result) && text ? std::wstring(text, ::SysStringLen(text)) : L"";
  ::SysFreeString(text);
  return taken;
}

AccessibleView ViewOf(HWND window) {
  AccessibleView view;
  IAccessible* object = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object)))) {
    return view;
  }
  view.found = true;
  VARIANT self;
  ::VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT value;
  ::VariantInit(&value);
  if (SUCCEEDED(object->get_accRole(self, &value)) && value.vt == VT_I4) view.role = value.lVal;
  ::VariantClear(&value);
  if (SUCCEEDED(object->get_accState(self, &value)) && value.vt == VT_I4) view.state = value.lVal;
  ::VariantClear(&value);
  BSTR text = nullptr;
  view.name = Take(object->get_accName(self, &text), text);
  text = nullptr;
  view.description = Take(object->get_accDescription(self, &text), text);
  object->Release();
  return view;
}

// What a screen reader sees of the focus with no notes at all: on the button, and not on the
// read-only explanation.
TEST_F(Win32Form1Test, ScreenReadersFindTheFocusOnTheButtonAndTheExplanationReadOnly) {
  const AccessibleView button = ViewOf(control(Row::Command1));
  const AccessibleView text = ViewOf(control(Row::Text1));
  ASSERT_TRUE(button.found);
  ASSERT_TRUE(text.found);
  EXPECT_TRUE(button.state & STATE_SYSTEM_FOCUSED);
  EXPECT_EQ(text.role, ROLE_SYSTEM_TEXT);
  EXPECT_FALSE(text.state & STATE_SYSTEM_FOCUSED);
  EXPECT_TRUE(text.state & STATE_SYSTEM_READONLY);
}

// The tree a screen reader sees: the window with what the tool does as its description, the
// button as the default one, the explanation by a name of its own.
TEST_F(Win32Form1Test, ScreenReadersHearTheWindowsPurposeAndItsDefaultButton) {
  // Wine's oleacc keeps no notes (E_NOTIMPL), and makes every window but an edit box a plain
  // client object with no name: nothing of this can be seen there.
  if (FAILED(annotation())) {
    GTEST_SKIP() << "the system keeps no notes for screen readers (HRESULT 0x" << std::hex
                 << static_cast<unsigned long>(annotation())
                 << "): names, roles, the window's description and the default button unchecked";
  }
  const struct {
    HWND window;
    const char* what;
    long role;
    std::wstring name;
  } rows[] = {
      {form->window(), "Form1", ROLE_SYSTEM_CLIENT, L"" KJP_DISPLAY_NAME},
      {control(Row::Command1), "Command1", ROLE_SYSTEM_PUSHBUTTON,
       L"Browse to Journal and Create File"},
      {control(Row::Label1), "Label1", ROLE_SYSTEM_STATICTEXT, L"" KJP_DISPLAY_NAME},
      {control(Row::Text1), "Text1", ROLE_SYSTEM_TEXT, L"About this program"},
      {control(Row::Label2), "Label2", ROLE_SYSTEM_STATICTEXT, Widen(kControls[Row::Label2].text)},
      {control(Row::Label3), "Label3", ROLE_SYSTEM_STATICTEXT, Widen(kControls[Row::Label3].text)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const AccessibleView view = ViewOf(row.window);
    ASSERT_TRUE(view.found);
    EXPECT_EQ(view.role, row.role);
    EXPECT_EQ(view.name, row.name);
  }
  EXPECT_EQ(ViewOf(form->window()).description, Widen(Form1Layout::kText1));
  EXPECT_TRUE(ViewOf(control(Row::Command1)).state & STATE_SYSTEM_DEFAULT);
}

}  // namespace
