// Runs the window's convert command on the journal named on the command line, with nobody at
// the desktop: the dialog yields that journal, every prompt goes to standard error and is
// answered No, and the final notice goes to standard output.
#include "bench/convert_bench.hpp"

#include <filesystem>
#include <iostream>

#include "window/convert_command.hpp"

namespace {

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(std::string journal) : journal_(std::move(journal)) {}

  std::string ShowOpen(const std::string&) override { return journal_; }

  Module1::Answer ShowMessage(const std::string& prompt, Buttons buttons, const std::string&,
                              Icon) override {
    if (buttons == Buttons::YesNoCancel) {
      std::cerr << prompt << "\nNo\n";
      return Module1::Answer::No;
    }
    std::cout << prompt << '\n';
    return Module1::Answer::Ok;
  }

  void EndProgram() override {}

 private:
  std::string journal_;
};

}  // namespace

int ConvertBench(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) {
    std::cerr << "usage: convert_bench JOURNAL\n";
    return 2;
  }
  HeadlessPlatform platform(arguments[0]);
  return RunConvertCommand(platform) == ConvertOutcome::Completed ? 0 : 1;
}
