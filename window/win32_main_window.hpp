#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <oleacc.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "window/form1_layout.hpp"
#include "window/platform.hpp"
#include "window/win32_com_ptr.hpp"
#include "window/win32_drop_target.hpp"
#include "window/win32_text_fit.hpp"

namespace test {
class Win32Form1Test;
}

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
  // The id of the control of a row of the layout table, by which GetDlgItem finds it.
  static constexpr int ControlId(std::size_t row) { return 100 + static_cast<int>(row); }

  void Show(int show_command);

 private:
  // The tests read what no Win32 call tells: the fitting's scale, the outcome of the notes for
  // screen readers, and the drop target that OLE calls.
  friend class test::Win32Form1Test;

  struct RevokeDrop {
    void operator()(HWND window) const { ::RevokeDragDrop(window); }
  };
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool MakeControls();
  void Arrange(UINT dpi, const RECT* suggested);
  void Annotate();
  void Command1_Click();
  // A journal dropped on the window, converted as if it had been chosen in the dialog.
  HRESULT TakeDropped(std::string journal);
  void RunCommand(const std::function<void()>& command);

  HWND window_ = nullptr;
  std::array<HWND, Form1Layout::kControls.size()> controls_{};
  Form1Fonts fonts_;
  // The control that has the focus while the window is inactive.
  HWND focus_ = nullptr;
  bool busy_ = false;
  // The factor by which the table's twips were scaled for the message font; 1 as designed.
  double scale_ = 1;
  // Whether screen readers were given the window's description and the explanation's name:
  // S_OK, or what the system's accessibility services answered.
  HRESULT annotation_ = E_FAIL;
  ComPtr<IAccPropServices> annotations_;
  std::unique_ptr<Platform> platform_;
  // What OLE asks while files are dragged over the window.
  Win32DropTarget drop_target_{
      [this] { return busy_; },
      [this](std::string journal) { return TakeDropped(std::move(journal)); }};
  // Whether the window was registered with OLE for drops: S_OK, or what RegisterDragDrop
  // answered.
  HRESULT drop_registration_ = E_FAIL;
  std::unique_ptr<HWND__, RevokeDrop> registered_drop_;
  // The journal dropped, which the command takes once the drop is over.
  std::string dropped_;
};

// Runs the thread's messages until the quit, with dialog-style keys (Tab, Enter, Space) for
// `window`; gives back the quit's exit code.
int RunMessageLoop(HWND window);
