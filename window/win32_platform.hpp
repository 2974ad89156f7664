#pragma once

#include <windows.h>

#include "window/platform.hpp"

// The convert command's desktop on Win32: the common open-file dialog, message boxes and task
// dialogs, all owned by `owner`, so that they are modal over it; Explorer; other programs.
class Win32Platform : public Platform {
 public:
  explicit Win32Platform(HWND owner) : owner_(owner) {}

  std::string ShowOpen(const std::string& DialogTitle) override;
  Module1::Answer ShowMessage(const std::string& prompt, Buttons buttons, const std::string& title,
                              Icon icon) override;
  std::size_t ShowNotice(const std::string& notice, const std::vector<std::string>& more) override;
  std::error_code ShowInFolder(const std::string& file) override;
  std::string FindLibreOffice() override;
  std::error_code Start(const std::string& program,
                        const std::vector<std::string>& arguments) override;
  void EndProgram() override;

 private:
  HWND owner_;
};
