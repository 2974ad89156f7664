#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"
#include "window/platform.hpp"

namespace test {

// A desktop whose dialog yields a given path and whose questions are answered from a list
// (No once it runs out), each reply after what the user does first, keeping every box it was
// asked to show.
class ScriptedPlatform : public Platform {
 public:
  struct Box {
    std::string prompt;
    Buttons buttons;
    std::string title;
    Icon icon;
  };

  explicit ScriptedPlatform(std::string chosen) : chosen(std::move(chosen)) {}

  std::string ShowOpen(const std::string& DialogTitle) override {
    dialog_titles.push_back(DialogTitle);
    if (on_open) on_open();
    return chosen;
  }

  Module1::Answer ShowMessage(const std::string& prompt, Buttons buttons, const std::string& title,
                              Icon icon) override {
    boxes.push_back({prompt, buttons, title, icon});
    if (buttons == Buttons::Ok) return Module1::Answer::Ok;
    return answers.Next();
  }

  void EndProgram() override { ended = true; }

  std::string chosen;
  std::function<void()> on_open;
  Replies answers;
  std::vector<std::string> dialog_titles;
  std::vector<Box> boxes;
  bool ended = false;
};

}  // namespace test
