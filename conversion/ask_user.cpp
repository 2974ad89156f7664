/*
 * Repeats a failing step for as long as the user answers Yes, with the prompt built anew from each
 * failure.
 */
#include "conversion/ask_user.hpp"

namespace Module1 {

std::string RetryPrompt(std::string_view path, const std::error_code& error) {
  return "Error " + std::to_string(error.value()) + " processing file " + std::string(path) +
         "\r\n" + error.message() + "\r\nTry again?";
}

bool RunStep(const AskUser& ask, const std::function<FileError()>& step) {
  for (;;) {
    const FileError failure = step();
    if (!failure) return true;
    if (ask(RetryPrompt(failure.file, failure.error), kAppTitle) != Answer::Yes) return false;
  }
}

bool RunStep(const std::string& path, const AskUser& ask,
             const std::function<std::error_code()>& step) {
  // `path` is only viewed, which holds because the whole loop ends before this call returns.
  return RunStep(ask, [&] { return FileError{step(), path}; });
}

}  // namespace Module1
