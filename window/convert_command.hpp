#pragma once

#include <string>

#include "window/platform.hpp"

inline constexpr const char* kOutputName = "TabDelimJournal.txt";
inline constexpr const char* kCompletedNotice = "File conversion complete";
// The completion notice when the output is not in the chosen journal's folder (Windows' own
// for a game under Program Files): a second line names it by its full path.
inline std::string CompletedElsewhereNotice(const std::string& output) {
  return std::string(kCompletedNotice) + "\r\nSaved as " + output;
}
// The notice's buttons beside OK: the first where the output is elsewhere, the second where
// LibreOffice is installed.
inline constexpr const char* kShowInFolderButton = "Show in Folder";
inline constexpr const char* kOpenInCalcButton = "Open in LibreOffice Calc";
// Calc's CSV import filter with the settings the output needs, so that Calc asks nothing:
// Tab (9) alone, no string delimiter (the text has quotation marks of its own), Windows-1252
// (1), from the first line, standard cells, the system's language, no quoted field as text,
// no special numbers (dates), and formulas kept as the text they are.
inline constexpr const char* kCalcImportFilter =
    "--infilter=Text - txt - csv (StarCalc):9,,1,1,,0,false,false,false,false,false,0,false";
// Followed by the error's number, CR LF and its description.
inline const std::string kShowInFolderFailedNotice =
    std::string("The folder of \"") + kOutputName + "\" could not be shown: error ";
inline const std::string kCalcFailedNotice = "LibreOffice Calc could not be started: error ";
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
// it on the window): copies the journal the game sees at `FileName` (on Windows its
// VirtualStore twin, if it has one) to TabDelimJournal.txt in the folder the game's writes go
// to, converts that copy, and says so. Where that folder is not the chosen journal's, the
// notice and every prompt name the output by its full path, and the notice offers to show it
// in its folder; where LibreOffice is installed, it offers to open it in Calc. The program ends
// once all of it has completed, whichever button ends the notice. After a failure the program
// goes on, so that the user can try again. An exception of the standard library's ends the
// conversion with a notice; no other kind is thrown by the code it runs.
ConvertOutcome ConvertChosenJournal(Platform& platform, std::string FileName);
