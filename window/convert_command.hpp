#pragma once

#include <string>

#include "window/platform.hpp"

inline constexpr const char* kOutputName = "TabDelimJournal.txt";
inline constexpr const char* kCompletedNotice = "File conversion complete";
// The completion notice when the output is not in the chosen journal's folder, which Windows
// does for a game under Program Files: a second line names it by its full path.
inline std::string CompletedElsewhereNotice(const std::string& output) {
  return std::string(kCompletedNotice) + "\r\nSaved as " + output;
}
inline const std::string kCopyFailedNotice =
    std::string("The conversion did not complete: the journal was not copied to \"") + kOutputName +
    "\".";
inline const std::string kPassFailedNotice =
    std::string("The conversion did not complete: \"") + kOutputName + "\" may be incomplete.";
inline const std::string kOutOfMemoryNotice =
    std::string("The conversion did not complete: there was not enough memory for it. \"") +
    kOutputName + "\" may be incomplete.";
// Followed by the cause, as the program's code describes it.
inline const std::string kUnexpectedErrorNotice =
    std::string("The conversion did not complete: \"") + kOutputName +
    "\" may be incomplete. The cause: ";

enum class ConvertOutcome { Cancelled, Failed, Completed };

// The click on Command1: asks for the journal and converts it as ConvertChosenJournal does.
ConvertOutcome RunConvertCommand(Platform& platform);

// All of the command after the dialog, also for a journal the user chose another way (dropped
// it on the window): copies the journal at `FileName` to TabDelimJournal.txt in its folder,
// converts that copy, and ends the program once all of it has completed. After a failure the
// program goes on, so that the user can try again. An exception of the standard library's ends
// the conversion with a notice; no other kind is thrown by the code it runs.
ConvertOutcome ConvertChosenJournal(Platform& platform, std::string FileName);
