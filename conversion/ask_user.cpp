#include "conversion/ask_user.hpp"

namespace Module1 {

std::string RetryPrompt(const std::string& path, const std::error_code& error) {
  return "Error " + std::to_string(error.value()) + " processing file " + path + "\r\n" +
         error.message() + "\r\nTry again?";
}

bool RunStep(const std::string& path, const AskUser& ask,
             const std::function<std::error_code()>& step) {
  for (;;) {
    const std::error_code error = step();
    if (!error) return true;
    if (ask(RetryPrompt(path, error), kAppTitle) != Answer::Yes) return false;
  }
}

}  // namespace Module1
