#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <memory>

#include "window/form1_layout.hpp"
#include "window/platform.hpp"
#include "window/win32_font.hpp"

// The program's only window on Win32, laid out from Form1's table in twips at the window's
// own DPI, and laid out again when that changes.
class Form1 {
  struct Private {
    explicit Private() = default;
  };

 public:
  // The window, hidden, sized and centred on the work area; null when the system refuses it
  // (GetLastError says why). Without a platform of its own it asks the user through Win32.
  static std::unique_ptr<Form1> Create(HINSTANCE instance,
                                       std::unique_ptr<Platform> platform = nullptr);
  // Made by Create alone: only Form1 can make the key.
  explicit Form1(const Private&) {}
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;
  ~Form1();

  HWND window() const { return window_; }
  // The control of a row of the layout table; its control id is ControlId(row).
  HWND control(std::size_t row) const { return controls_[row]; }
  static constexpr int ControlId(std::size_t row) { return 100 + static_cast<int>(row); }

  void Show(int show_command);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool MakeControls();
  void PlaceFrame(UINT dpi, const RECT* suggested);
  void LayOut(UINT dpi);
  void Command1_Click();

  HWND window_ = nullptr;
  std::array<HWND, Form1Layout::kControls.size()> controls_{};
  // The fonts of the rows that name a face; the others share the system's message font.
  std::array<UniqueFont, Form1Layout::kControls.size()> design_fonts_;
  UniqueFont message_font_;
  // The control that has the focus while the window is inactive.
  HWND focus_ = nullptr;
  bool busy_ = false;
  std::unique_ptr<Platform> platform_;
};

// Runs the thread's messages until the quit, with dialog-style keys (Tab, Enter, Space) for
// `window`; gives back the quit's exit code.
int RunMessageLoop(HWND window);
