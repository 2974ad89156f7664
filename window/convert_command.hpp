#pragma once

#include "window/platform.hpp"

inline constexpr const char* kOutputName = "TabDelimJournal.txt";
inline constexpr const char* kCompletedNotice = "File conversion complete";
inline constexpr const char* kCopyFailedNotice =
    "The conversion did not complete: the journal was not copied to \"TabDelimJournal.txt\".";
inline constexpr const char* kPassFailedNotice =
    "The conversion did not complete: \"TabDelimJournal.txt\" may be incomplete.";

enum class ConvertOutcome { Cancelled, Failed, Completed };

// The click on Command1: asks for the journal, copies it to TabDelimJournal.txt in the
// journal's folder, converts that copy, and ends the program once all of it has completed.
// After a cancel or a failure the program goes on, so that the user can try again.
ConvertOutcome RunConvertCommand(Platform& platform);

// All of the command after the dialog, for a journal the user chose another way (dropped it on
// the window): the same copy, passes, questions and notices, and the same end.
ConvertOutcome ConvertChosenJournal(Platform& platform, std::string FileName);
