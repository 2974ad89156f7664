// Another conversion, in a process of its own, stopped where a test needs it: holding its
// folder, or in the middle of writing its new file. It says so by creating the file READY, and
// then waits to be killed, as a crash or a power cut would end it. Or a whole conversion of
// FOLDER/journal.txt, as a second copy of the program would run it, that answers every question
// No and writes it to REPORT; exit code 0 once it completed.
// Usage: conversion_child folder|new-file FOLDER READY
//        conversion_child convert FOLDER REPORT
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "conversion/conversion.hpp"
#include "conversion/os_file.hpp"
#include "window/convert_command.hpp"

namespace {

// What the new file holds while the child waits.
constexpr const char* kWritten = "half of a conversion";

[[noreturn]] void SayReadyAndWait(const std::string& ready) {
  std::ofstream(ready) << "ready";
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Nobody at the desktop: every question is answered No and written down.
class Unattended : public Platform {
 public:
  explicit Unattended(const std::string& report) : report_(report, std::ios::binary) {}

  std::string ShowOpen(const std::string&) override { return {}; }
  Module1::Answer ShowMessage(const std::string& prompt, Buttons buttons, const std::string&,
                              Icon) override {
    if (buttons == Buttons::Ok) return Module1::Answer::Ok;
    report_ << prompt << '\n';
    return Module1::Answer::No;
  }
  void EndProgram() override {}

 private:
  std::ofstream report_;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  const std::string folder = argv[2];
  const std::string target = "TabDelimJournal.txt";
  const std::string ready = argv[3];
  const Module1::AskUser no = [](const std::string&, const std::string&) {
    return Module1::Answer::No;
  };
  if (mode == "convert") {
    Unattended platform(ready);
    return ConvertChosenJournal(platform, folder + "/journal.txt") == ConvertOutcome::Completed ? 0
                                                                                                : 1;
  }
  if (mode == "folder") {
    Module1::Conversion conversion(folder, target);
    if (conversion.Claim(no)) SayReadyAndWait(ready);
  } else if (mode == "new-file") {
    // The new file as a conversion makes it, without the folder's lock, which the conversion
    // under test is to take meanwhile.
    Module1::os::Folder opened;
    Module1::os::File file;
    std::string created;
    if (!Module1::os::OpenFolder(folder, opened) &&
        !Module1::os::CreateBeside(opened, target, file, created) &&
        !Module1::os::WriteAt(file, kWritten, 0)) {
      SayReadyAndWait(ready);
    }
  }
  return 1;
}
