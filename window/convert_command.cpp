#include "window/convert_command.hpp"

#include <exception>
#include <new>

#include "conversion/conversion.hpp"
#include "conversion/engine.hpp"
#include "conversion/game_view.hpp"
#include "conversion/whole_file.hpp"

namespace {

ConvertOutcome Fail(Platform& platform, const std::string& notice) {
  platform.ShowMessage(notice, Buttons::Ok, Module1::kAppTitle, Icon::Warning);
  return ConvertOutcome::Failed;
}

ConvertOutcome Convert(Platform& platform, const std::string& FileName) {
  const Module1::AskUser ask = [&platform](const std::string& prompt, const std::string& title) {
    return platform.ShowMessage(prompt, Buttons::YesNoCancel, title, Icon::None);
  };
  // The journal as the game that wrote it sees it, and the folder where its writes go.
  const Module1::os::GameView view = Module1::os::GameViewOf(FileName, kOutputName);
  const std::string output = Module1::os::PathIn(view.output_folder, kOutputName);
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

  // A spreadsheet opens the output by its full path: the player is told it when it is not in
  // the folder they chose from.
  platform.ShowMessage(view.elsewhere ? CompletedElsewhereNotice(output) : kCompletedNotice,
                       Buttons::Ok, "", Icon::None);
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
