#pragma once

#include <cstddef>
#include <string>

#include "conversion/ask_user.hpp"

namespace Module1 {

// The working copy that ConvertJournal rewrites; a bare name resolves against the current
// directory.
inline std::string WorkFilePath;

// A pass searches and copies a file stretch by stretch of this size and, behind the read
// position, lets go of the pages read every stretch, which keeps the memory it holds small
// whatever the file's size: about two stretches and the search text.
inline constexpr std::size_t kDropStretch = std::size_t{16} << 20;

enum class PassResult { Replaced, NothingToReplace, Failed };

// One find-and-replace over the whole file, in place: every occurrence of FindText, left to
// right, without overlaps and without scanning inserted text again. The file is rewritten only
// when FindText occurs. A failing step is offered to the user to try again.
PassResult ReplaceInFile(std::string Path, std::string FindText, std::string ReplaceText,
                         const AskUser& ask);

// The same with stretches of `stretch` bytes: tests and the fuzzer make them small, so that
// small files and search texts cross many of them.
PassResult ReplaceInFile(std::string Path, std::string FindText, std::string ReplaceText,
                         const AskUser& ask, std::size_t stretch);

// Turns the journal's markup in WorkFilePath into tab-delimited text by six passes, each
// reading the file as the previous one left it. Every pass runs even after a failed one;
// true only when all six completed.
bool ConvertJournal(const AskUser& ask);

}  // namespace Module1
