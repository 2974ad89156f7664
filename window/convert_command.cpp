#include "window/convert_command.hpp"

#include <optional>

#include "conversion/engine.hpp"
#include "conversion/os_file.hpp"
#include "conversion/whole_file.hpp"

namespace {

// The output lands beside the journal: the passes name it by its bare file name.
bool CopyJournal(const std::string& FileName, const Module1::AskUser& ask) {
  const std::optional<Module1::FileBuffer> Contents = Module1::ReadWholeFile(FileName, ask);
  return Contents &&
         Module1::RunStep(FileName, ask, [&] { return Module1::os::EnterFolderOf(FileName); }) &&
         Module1::WriteWholeFile(kOutputName, Contents->view(), ask);
}

}  // namespace

ConvertOutcome RunConvertCommand(Platform& platform) {
  const std::string FileName = platform.ShowOpen("Browse to Journal");
  if (FileName.empty()) return ConvertOutcome::Cancelled;
  // The memory the passes hand on to each other is not worth keeping afterwards.
  const struct ReleaseSpare {
    ~ReleaseSpare() { Module1::FileBuffer::ReleaseSpare(); }
  } release_spare;

  const Module1::AskUser ask = [&platform](const std::string& prompt, const std::string& title) {
    return platform.MessageBox(prompt, Buttons::YesNoCancel, title, Icon::None);
  };
  const auto fail = [&platform](const char* notice) {
    platform.MessageBox(notice, Buttons::Ok, Module1::kAppTitle, Icon::Warning);
    return ConvertOutcome::Failed;
  };

  if (!CopyJournal(FileName, ask)) return fail(kCopyFailedNotice);
  Module1::WorkFilePath = kOutputName;
  if (!Module1::ConvertJournal(ask)) return fail(kPassFailedNotice);

  platform.MessageBox(kCompletedNotice, Buttons::Ok, "", Icon::None);
  platform.EndProgram();
  return ConvertOutcome::Completed;
}
