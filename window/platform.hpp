#pragma once

#include <string>

#include "conversion/ask_user.hpp"

// The button sets of a message box, numbered as the desktop's message-box codes.
enum class Buttons { Ok = 0, YesNoCancel = 3 };

enum class Icon { None, Warning };

// What the convert command needs of the desktop.
class Platform {
 public:
  virtual ~Platform() = default;

  // A modal open-file dialog; the chosen file's full path, or empty when cancelled.
  virtual std::string ShowOpen(const std::string& DialogTitle) = 0;

  // A modal message box; Yes/No/Cancel boxes default to Yes.
  virtual Module1::Answer ShowMessage(const std::string& prompt, Buttons buttons,
                                      const std::string& title, Icon icon) = 0;

  // Ends the program once the current event has been handled.
  virtual void EndProgram() = 0;
};
