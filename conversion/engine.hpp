#pragma once

#include <cstddef>
#include <string>

#include "conversion/ask_user.hpp"
#include "conversion/conversion.hpp"

namespace Module1 {

// The working copy that ConvertJournal rewrites, and that a Conversion is made for; a bare name
// resolves against the current directory.
inline std::string WorkFilePath;

enum class PassResult { Replaced, NothingToReplace, Failed };

// One find-and-replace over the whole file, in place: every occurrence of FindText, left to
// right, without overlaps and without scanning inserted text again. The file is rewritten only
// when FindText occurs. A failing step is offered to the user to try again.
// This one is a conversion of its own, which takes no folder; the other searches in the
// stretches of `conversion`.
PassResult ReplaceInFile(std::string Path, std::string FindText, std::string ReplaceText,
                         const AskUser& ask);
PassResult ReplaceInFile(Conversion& conversion, std::string Path, std::string FindText,
                         std::string ReplaceText, const AskUser& ask);

// Turns the journal's markup in the conversion's working copy into tab-delimited text by six
// passes, each reading the file as the previous one left it, once the conversion has its
// folder. Every pass runs even after a failed one; true only when all six completed.
bool ConvertJournal(Conversion& conversion, const AskUser& ask);

// The same as a conversion of WorkFilePath of its own.
bool ConvertJournal(const AskUser& ask);

}  // namespace Module1
