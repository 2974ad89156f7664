#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/app_info.hpp"

namespace Module1 {

// The answers of a message box, numbered as the desktop's message-box codes.
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// Puts a Yes/No/Cancel question to the user; the engine's caller decides how.
using AskUser = std::function<Answer(const std::string& prompt, const std::string& title)>;

inline constexpr const char* kAppTitle = KJP_APP_TITLE;

// "Error N processing file PATH", CR LF, the description, CR LF, "Try again?".
std::string RetryPrompt(std::string_view path, const std::error_code& error);

// What a step that may fail on one of several files met: no error, or the error and the file
// it happened to, which the prompt names. `file` names a text that outlives the step.
struct FileError {
  std::error_code error;
  std::string_view file;

  explicit operator bool() const { return static_cast<bool>(error); }
};

// Runs one step of a file operation until it succeeds (true), asking after each failure
// whether to try it again; any answer but Yes gives up (false).
bool RunStep(const AskUser& ask, const std::function<FileError()>& step);

// The same for a step that can fail only on `path`.
bool RunStep(const std::string& path, const AskUser& ask,
             const std::function<std::error_code()>& step);

}  // namespace Module1
