/*
 * Puts the user's choices in modal Qt dialogs and launches programs as child processes;
 * ShowInFolder falls back on Start when its D-Bus call fails.
 */
#pragma once

#include "window/platform.hpp"

class QWidget;

// The convert command's desktop on Qt Widgets; dialogs and boxes are modal over `parent`.
class QtPlatform : public Platform {
 public:
  explicit QtPlatform(QWidget* parent) : parent_(parent) {}

  std::string ShowOpen(const std::string& DialogTitle) override;
  Module1::Answer ShowMessage(const std::string& prompt, Buttons buttons, const std::string& title,
                              Icon icon) override;
  // Gives 0 for OK or Escape, else the pressed button's place in `more` counted from 1: its second
  // text gives 2.
  std::size_t ShowNotice(const std::string& notice, const std::vector<std::string>& more) override;
  std::error_code ShowInFolder(const std::string& file) override;
  std::string FindLibreOffice() override;
  // The error tells of the launch alone; the program's exit is not waited for.
  std::error_code Start(const std::string& program,
                        const std::vector<std::string>& arguments) override;
  void EndProgram() override;

 private:
  QWidget* parent_;
};
