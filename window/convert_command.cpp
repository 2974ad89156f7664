#include "window/convert_command.hpp"

#include <cstdint>

#include "conversion/background_close.hpp"
#include "conversion/engine.hpp"
#include "conversion/os_file.hpp"
#include "conversion/whole_file.hpp"

namespace {

// The output lands beside the journal: the passes name it by its bare file name. The journal is
// copied piece by piece, never mapped: the game may shorten it while we read it.
bool CopyJournal(const std::string& FileName, const Module1::AskUser& ask) {
  Module1::os::File journal;
  std::uint64_t length = 0;
  const auto copy = [&](const Module1::os::File& file) {
    return Module1::CopyContent(journal, FileName, length, file, kOutputName);
  };
  const auto close_journal = [&] {
    return Module1::RunStep(FileName, ask, [&] { return journal.Close(); });
  };
  return Module1::RunStep(FileName, ask,
                          [&] { return Module1::os::OpenForInput(FileName, journal); }) &&
         Module1::RunStep(FileName, ask, [&] { return Module1::os::LengthOf(journal, length); }) &&
         Module1::RunStep(FileName, ask, [&] { return Module1::os::EnterFolderOf(FileName); }) &&
         Module1::WriteWholeFile(kOutputName, copy, ask, close_journal);
}

}  // namespace

ConvertOutcome RunConvertCommand(Platform& platform) {
  const std::string FileName = platform.ShowOpen("Browse to Journal");
  if (FileName.empty()) return ConvertOutcome::Cancelled;
  return ConvertChosenJournal(platform, FileName);
}

ConvertOutcome ConvertChosenJournal(Platform& platform, std::string FileName) {
  const Module1::AskUser ask = [&platform](const std::string& prompt, const std::string& title) {
    return platform.ShowMessage(prompt, Buttons::YesNoCancel, title, Icon::None);
  };
  const auto fail = [&platform](const char* notice) {
    platform.ShowMessage(notice, Buttons::Ok, Module1::kAppTitle, Icon::Warning);
    return ConvertOutcome::Failed;
  };

  bool copied = false;
  bool converted = false;
  {
    // Joined here, before the outcome is reported.
    const Module1::CloseInBackground close_in_background;
    copied = CopyJournal(FileName, ask);
    if (copied) {
      Module1::WorkFilePath = kOutputName;
      converted = Module1::ConvertJournal(ask);
    }
  }
  if (!copied) return fail(kCopyFailedNotice);
  if (!converted) return fail(kPassFailedNotice);

  platform.ShowMessage(kCompletedNotice, Buttons::Ok, "", Icon::None);
  platform.EndProgram();
  return ConvertOutcome::Completed;
}
