#include "window/win32_main_window.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/win32_text.hpp"
#include "tests/support/scripted_platform.hpp"

namespace {

using Form1Layout::kControls;
using Form1Layout::RowOf;

class Win32Form1Test : public testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<test::ScriptedPlatform>("");
    platform = scripted.get();
    form = Form1::Create(::GetModuleHandleW(nullptr), std::move(scripted));
    ASSERT_TRUE(form) << ::GetLastError();
    form->Show(SW_SHOWNORMAL);
    Pump();
  }

  void TearDown() override {
    form.reset();
    // The window's end posts the quit; it must not end the next test's message boxes.
    MSG quit;
    while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  static void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  HWND control(const char* name) const { return form->control(RowOf(name)); }

  // A control's place within the client area, in pixels.
  RECT PlaceOf(HWND control) const {
    RECT place;
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(nullptr, form->window(), reinterpret_cast<POINT*>(&place), 2);
    return place;
  }

  static std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  static LOGFONTW FontOf(HWND window) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    return font;
  }

  test::ScriptedPlatform* platform = nullptr;
  std::unique_ptr<Form1> form;
};

struct Pixels {
  int left, top, width, height;
  bool operator==(const Pixels&) const = default;
};

void PrintTo(const Pixels& p, std::ostream* out) {
  *out << p.left << "," << p.top << " " << p.width << "x" << p.height;
}

Pixels ToPixels(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The table's twips at 96 and at 144 dots an inch, rounded half up as MulDiv does.
struct Layout {
  UINT dpi;
  SIZE client;
  Pixels controls[5];
};
constexpr Layout kLayouts[] = {
    {96,
     {400, 271},
     {{88, 36, 224, 31},
      {45, 6, 311, 31},
      {1, 81, 399, 62},
      {13, 154, 363, 68},
      {19, 227, 363, 45}}},
    {144,
     {600, 407},
     {{132, 54, 336, 47},
      {67, 9, 467, 47},
      {1, 122, 599, 93},
      {20, 231, 545, 102},
      {29, 341, 545, 68}}},
};

const Layout* LayoutAt(UINT dpi) {
  for (const Layout& layout : kLayouts) {
    if (layout.dpi == dpi) return &layout;
  }
  return nullptr;
}

TEST_F(Win32Form1Test, ClientAreaAndControlsSitAtTheTwipsOfTheTableAtTheWindowsDpi) {
  const UINT dpi = ::GetDpiForWindow(form->window());
  const Layout* layout = LayoutAt(dpi);
  ASSERT_TRUE(layout) << "no figures for " << dpi << " dpi";
  RECT client;
  ::GetClientRect(form->window(), &client);
  EXPECT_EQ(client.right, layout->client.cx);
  EXPECT_EQ(client.bottom, layout->client.cy);
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    EXPECT_EQ(ToPixels(PlaceOf(form->control(row))), layout->controls[row]) << kControls[row].name;
  }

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
  const Layout* layout = LayoutAt(after);
  const HFONT old_font =
      reinterpret_cast<HFONT>(::SendMessageW(control("Label1"), WM_GETFONT, 0, 0));
  RECT suggested{10, 20, 10 + 700, 20 + 500};
  ::SendMessageW(form->window(), WM_DPICHANGED, MAKEWPARAM(after, after),
                 reinterpret_cast<LPARAM>(&suggested));

  for (std::size_t row = 0; row < kControls.size(); ++row) {
    EXPECT_EQ(ToPixels(PlaceOf(form->control(row))), layout->controls[row]) << kControls[row].name;
  }
  RECT frame;
  ::GetWindowRect(form->window(), &frame);
  RECT expected{0, 0, layout->client.cx, layout->client.cy};
  ::AdjustWindowRectExForDpi(
      &expected, static_cast<DWORD>(::GetWindowLongW(form->window(), GWL_STYLE)), FALSE, 0, after);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.top, 20);
  EXPECT_EQ(frame.right - frame.left, expected.right - expected.left);
  EXPECT_EQ(frame.bottom - frame.top, expected.bottom - expected.top);

  EXPECT_EQ(FontOf(control("Label1")).lfHeight, after == 144 ? -30 : -20);
  EXPECT_EQ(FontOf(control("Text1")).lfHeight, after == 144 ? -20 : -13);
  // The old font was freed once the new one was in place.
  EXPECT_NE(reinterpret_cast<HFONT>(::SendMessageW(control("Label1"), WM_GETFONT, 0, 0)), old_font);
  EXPECT_EQ(::GetObjectType(old_font), 0u);
}

TEST_F(Win32Form1Test, IsAFixedWindowWithACloseBoxOnly) {
  const auto style = static_cast<DWORD>(::GetWindowLongW(form->window(), GWL_STYLE));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_EQ(TextOf(form->window()), L"Kelthaven Journal Converter");
}

TEST_F(Win32Form1Test, ControlsShowTheTablesTextsInTheirKindsAndFonts) {
  const UINT dpi = ::GetDpiForWindow(form->window());
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(
      ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi));
  const struct {
    const char* name;
    const wchar_t* window_class;
    DWORD style;
    const wchar_t* face;
    LONG height_at_96;
  } rows[] = {
      {"Command1", L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP, metrics.lfMessageFont.lfFaceName, 0},
      {"Label1", L"Static", SS_CENTER, L"MS Sans Serif", -20},
      {"Text1", L"Edit", ES_MULTILINE | ES_READONLY | ES_CENTER, L"MS Sans Serif", -13},
      {"Label2", L"Static", SS_CENTER, metrics.lfMessageFont.lfFaceName, 0},
      {"Label3", L"Static", SS_CENTER, metrics.lfMessageFont.lfFaceName, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const HWND window = control(row.name);
    wchar_t window_class[32];
    ::GetClassNameW(window, window_class, 32);
    EXPECT_EQ(::_wcsicmp(window_class, row.window_class), 0) << Narrow(window_class);
    EXPECT_EQ(TextOf(window), Widen(kControls[RowOf(row.name)].text));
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
  EXPECT_EQ(::SendMessageW(control("Text1"), EM_GETLINECOUNT, 0, 0), 4);
}

TEST_F(Win32Form1Test, TextAndLabelsSitOnTheButtonFace) {
  const HDC dc = ::GetDC(form->window());
  for (const char* name : {"Text1", "Label2"}) {
    const auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageW(form->window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(control(name))));
    EXPECT_EQ(brush, ::GetSysColorBrush(COLOR_BTNFACE)) << name;
    EXPECT_EQ(::GetBkColor(dc), ::GetSysColor(COLOR_BTNFACE)) << name;
  }
  ::ReleaseDC(form->window(), dc);
}

TEST_F(Win32Form1Test, TheButtonHasTheFocusAndLeadsTheTabOrder) {
  EXPECT_EQ(::GetFocus(), control("Command1"));
  // The dialog manager walks the controls in their z-order, which is the table's.
  std::vector<HWND> order;
  for (HWND child = ::GetWindow(form->window(), GW_CHILD); child;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    order.push_back(child);
  }
  ASSERT_EQ(order.size(), kControls.size());
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    EXPECT_EQ(order[row], form->control(row)) << kControls[row].name;
  }
  // The button is the only stop, so Tab leaves the focus on it.
  EXPECT_EQ(::GetNextDlgTabItem(form->window(), control("Command1"), FALSE), control("Command1"));
  EXPECT_EQ(::GetNextDlgTabItem(form->window(), control("Command1"), TRUE), control("Command1"));
}

TEST_F(Win32Form1Test, EnterAndSpaceRunTheConvertCommandUnderABusyCursor) {
  HCURSOR during = nullptr;
  platform->on_open = [&] { during = ::GetCursor(); };
  const HWND button = control("Command1");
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

}  // namespace
