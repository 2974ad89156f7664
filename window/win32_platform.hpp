#pragma once

#include <windows.h>

#include "window/platform.hpp"

// The convert command's desktop on Win32: the common open-file dialog and message boxes, all
// owned by `owner`, so that they are modal over it.
class Win32Platform : public Platform {
 public:
  explicit Win32Platform(HWND owner) : owner_(owner) {}

  std::string ShowOpen(const std::string& DialogTitle) override;
  Module1::Answer ShowMessage(const std::string& prompt, Buttons buttons, const std::string& title,
                              Icon icon) override;
  void EndProgram() override;

 private:
  HWND owner_;
};
