#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"
#include "window/platform.hpp"

namespace test {

// A desktop whose dialog yields a given path and whose questions are answered from a list
// (No once it runs out), each reply after what the user does first, keeping every box it was
// asked to show. Its notice with more buttons answers `notice_choice`; it may have a
// LibreOffice, and it keeps what it was asked to show and start, answering `action_error`.
class ScriptedPlatform : public Platform {
 public:
  struct Box {
    std::string prompt;
    Buttons buttons;
    std::string title;
    Icon icon;
    // A notice's buttons beside OK.
    std::vector<std::string> more;
  };
  struct Started {
    std::string program;
    std::vector<std::string> arguments;
  };

  explicit ScriptedPlatform(std::string chosen) : chosen(std::move(chosen)) {}

  std::string ShowOpen(const std::string& DialogTitle) override {
    dialog_titles.push_back(DialogTitle);
    if (on_open) on_open();
    return chosen;
  }

  Module1::Answer ShowMessage(const std::string& prompt, Buttons buttons, const std::string& title,
                              Icon icon) override {
    boxes.push_back({prompt, buttons, title, icon, {}});
    if (buttons == Buttons::Ok) return Module1::Answer::Ok;
    return answers.Next();
  }

  std::size_t ShowNotice(const std::string& notice, const std::vector<std::string>& more) override {
    boxes.push_back({notice, Buttons::Ok, "", Icon::None, more});
    return notice_choice;
  }

  std::error_code ShowInFolder(const std::string& file) override {
    shown_in_folder.push_back(file);
    return action_error;
  }

  std::string FindLibreOffice() override { return libreoffice; }

  std::error_code Start(const std::string& program,
                        const std::vector<std::string>& arguments) override {
    started.push_back({program, arguments});
    return action_error;
  }

  void EndProgram() override { ended = true; }

  std::string chosen;
  std::function<void()> on_open;
  Replies answers;
  std::vector<std::string> dialog_titles;
  std::vector<Box> boxes;
  bool ended = false;
  std::size_t notice_choice = 0;
  std::string libreoffice;
  std::error_code action_error;
  std::vector<std::string> shown_in_folder;
  std::vector<Started> started;
};

}  // namespace test
