#pragma once

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/ask_user.hpp"

// The button sets of a message box, numbered as the desktop's message-box codes.
enum class Buttons { Ok = 0, YesNoCancel = 3 };

enum class Icon { None, Warning };

// What the convert command needs of the desktop. A desktop without a file manager or other
// programs to start (a headless one) keeps the defaults of the last four: a notice with OK
// alone, and nothing found or started.
class Platform {
 public:
  virtual ~Platform() = default;

  // A modal open-file dialog; the chosen file's full path, or empty when cancelled.
  virtual std::string ShowOpen(const std::string& DialogTitle) = 0;

  // A modal message box; Yes/No/Cancel boxes default to Yes.
  virtual Module1::Answer ShowMessage(const std::string& prompt, Buttons buttons,
                                      const std::string& title, Icon icon) = 0;

  // A modal notice with no icon and an empty title, whose OK, its default, is followed by the
  // buttons `more` names. The answer is 0 for OK, and for Escape or the close box too, and
  // i for the button more[i - 1].
  virtual std::size_t ShowNotice(const std::string& notice, const std::vector<std::string>& more) {
    (void)more;
    ShowMessage(notice, Buttons::Ok, "", Icon::None);
    return 0;
  }

  // Opens the folder of `file`, a full path, in the file manager, with `file` selected.
  virtual std::error_code ShowInFolder(const std::string& file) {
    (void)file;
    return std::make_error_code(std::errc::function_not_supported);
  }

  // The full path of the installed LibreOffice's program, or empty when there is none.
  virtual std::string FindLibreOffice() { return {}; }

  // Starts `program` with `arguments` as a process of its own, which goes on after this one.
  virtual std::error_code Start(const std::string& program,
                                const std::vector<std::string>& arguments) {
    (void)program;
    (void)arguments;
    return std::make_error_code(std::errc::function_not_supported);
  }

  // Ends the program once the current event has been handled.
  virtual void EndProgram() = 0;
};
