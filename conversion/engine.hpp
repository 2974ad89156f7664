#pragma once

#include <string>

#include "conversion/ask_user.hpp"
#include "conversion/conversion.hpp"

namespace Module1 {

enum class PassResult { Replaced, NothingToReplace, Failed };

// One find-and-replace over the whole file `Path`, a name in the conversion's folder, in place:
// every occurrence of FindText, left to right, without overlaps and without scanning inserted
// text again. The file is rewritten only when FindText occurs. A failing step is offered to the
// user to try again.
PassResult ReplaceInFile(Conversion& conversion, std::string Path, std::string FindText,
                         std::string ReplaceText, const AskUser& ask);

// Turns the journal's markup in the conversion's working copy into tab-delimited text by six
// passes, each reading the file as the previous one left it, once the conversion has its
// folder. Every pass runs even after a failed one; true only when all six completed.
bool ConvertJournal(Conversion& conversion, const AskUser& ask);

}  // namespace Module1
