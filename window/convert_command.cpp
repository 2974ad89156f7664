#include "window/convert_command.hpp"

#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/conversion.hpp"
#include "conversion/engine.hpp"
#include "conversion/game_view.hpp"
#include "conversion/whole_file.hpp"

namespace {

ConvertOutcome Fail(Platform& platform, const std::string& notice) {
  platform.ShowMessage(notice, Buttons::Ok, Module1::kAppTitle, Icon::Warning);
  return ConvertOutcome::Failed;
}

// The prompt with the file it names in full: the conversion names the files in its folder by
// their bare names, which say nothing to a player who did not choose that folder.
std::string NamingInFull(const std::string& prompt, const std::string& folder) {
  static const std::string before = " processing file ";
  const std::size_t name = prompt.find(before);
  if (prompt.rfind("Error ", 0) != 0 || name == std::string::npos) return prompt;
  const std::size_t from = name + before.size();
  const std::size_t end = prompt.find("\r\n", from);
  const std::string named = prompt.substr(from, end - from);
  if (end == std::string::npos || named.find_first_of("/\\") != std::string::npos) return prompt;
  return prompt.substr(0, from) + Module1::os::PathIn(folder, named) + prompt.substr(end);
}

void ReportFailed(Platform& platform, const std::string& notice, const std::error_code& error) {
  platform.ShowMessage(notice + std::to_string(error.value()) + "\r\n" + error.message(),
                       Buttons::Ok, Module1::kAppTitle, Icon::Warning);
}

// The completion notice, with the buttons that take the player to the output, and what the
// one chosen asks for; OK does nothing more.
void ReportCompleted(Platform& platform, const Module1::os::GameView& view,
                     const std::string& output) {
  // A spreadsheet opens the output by its full path: the player is told it when it is not in
  // the folder they chose from.
  const std::string notice = view.elsewhere ? CompletedElsewhereNotice(output) : kCompletedNotice;
  std::vector<std::string> more;
  if (view.elsewhere) more.push_back(kShowInFolderButton);
  const std::string calc = platform.FindLibreOffice();
  if (!calc.empty()) more.push_back(kOpenInCalcButton);
  if (more.empty()) {
    platform.ShowMessage(notice, Buttons::Ok, "", Icon::None);
    return;
  }
  const std::size_t chosen = platform.ShowNotice(notice, more);
  if (chosen == 0 || chosen > more.size()) return;
  if (more[chosen - 1] == kShowInFolderButton) {
    if (const std::error_code error = platform.ShowInFolder(output)) {
      ReportFailed(platform, kShowInFolderFailedNotice, error);
    }
  } else if (const std::error_code error = platform.Start(calc, {kCalcImportFilter, output})) {
    ReportFailed(platform, kCalcFailedNotice, error);
  }
}

ConvertOutcome Convert(Platform& platform, const std::string& FileName) {
  // The journal as the game that wrote it sees it, and the folder where its writes go.
  const Module1::os::GameView view = Module1::os::GameViewOf(FileName, kOutputName);
  const std::string output = Module1::os::PathIn(view.output_folder, kOutputName);
  const Module1::AskUser ask = [&](const std::string& prompt, const std::string& title) {
    return platform.ShowMessage(view.elsewhere ? NamingInFull(prompt, view.output_folder) : prompt,
                                Buttons::YesNoCancel, title, Icon::None);
  };
  bool copied = false;
  bool converted = false;
  {
    // The output lands in that folder, the chosen journal's unless the game's writes go
    // elsewhere; the conversion holds it, and the passes name the output by its bare file name.
    // The conversion ends here, its folder let go, before the outcome is reported.
    Module1::Conversion conversion(view.output_folder, kOutputName);
    copied = (!view.elsewhere ||
              Module1::RunStep(view.output_folder, ask,
                               [&] { return Module1::os::MakeFolder(view.output_folder); })) &&
             Module1::CopyJournal(conversion, view.journal, ask);
    if (copied) converted = Module1::ConvertJournal(conversion, ask);
  }
  if (!copied) return Fail(platform, kCopyFailedNotice);
  if (!converted) return Fail(platform, kPassFailedNotice);

  ReportCompleted(platform, view, output);
  platform.EndProgram();
  return ConvertOutcome::Completed;
}

// Nothing may escape into the desktop's event loop: a step that throws ends the conversion,
// whose files are then put back as after a failure, and the user is told.
template <typename Command>
ConvertOutcome Guarded(Platform& platform, const Command& command) {
  try {
    return command();
  } catch (const std::bad_alloc&) {
    return Fail(platform, kOutOfMemoryNotice);
  } catch (const std::exception& error) {
    return Fail(platform, kUnexpectedErrorNotice + std::string(error.what()));
  }
}

}  // namespace

ConvertOutcome ConvertChosenJournal(Platform& platform, std::string FileName) {
  return Guarded(platform, [&] { return Convert(platform, FileName); });
}

ConvertOutcome RunConvertCommand(Platform& platform) {
  return Guarded(platform, [&] {
    const std::string FileName = platform.ShowOpen("Browse to Journal");
    return FileName.empty() ? ConvertOutcome::Cancelled : Convert(platform, FileName);
  });
}
