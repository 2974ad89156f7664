#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scripted_platform.hpp"
#include "window/win32_main_window.hpp"

namespace test {

// Hands every message waiting on this thread to its window.
inline void PumpMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Runs `act` on the first dialog window this thread shows, from a timer that fires inside the
// dialog's own modal loop.
inline void WhenADialogAppears(std::vector<std::function<void(HWND)>> steps) {
  static std::vector<std::function<void(HWND)>> pending;
  static std::size_t done = 0;
  static HWND shown = nullptr;
  pending = std::move(steps);
  done = 0;
  shown = nullptr;
  ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
    if (!shown) {
      ::EnumThreadWindows(
          ::GetCurrentThreadId(),
          [](HWND window, LPARAM found) {
            wchar_t name[16];
            ::GetClassNameW(window, name, 16);
            if (std::wstring(name) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&shown));
    }
    if (!shown || done == pending.size()) return;
    if (done + 1 == pending.size()) ::KillTimer(nullptr, timer);
    pending[done++](shown);
  });
}

inline void WhenADialogAppears(std::function<void(HWND)> act) {
  WhenADialogAppears(std::vector{std::move(act)});
}

// A control of Form1 as any program finds it: by its id in the window.
inline HWND ControlOf(const Form1& form, std::size_t row) {
  return ::GetDlgItem(form.window(), Form1::ControlId(row));
}

// Form1 on the real window, shown, with the scripted desktop behind it.
class Win32Form1Test : public testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<ScriptedPlatform>("");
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

  static void Pump() { PumpMessages(); }

  HWND control(std::size_t row) const { return ControlOf(*form, row); }
  // What the window alone knows of itself.
  double scale() const { return form->scale_; }
  HRESULT annotation() const { return form->annotation_; }
  IDropTarget& drop_target() { return form->drop_target_; }

  static std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
  }

  ScriptedPlatform* platform = nullptr;
  std::unique_ptr<Form1> form;
};

}  // namespace test
