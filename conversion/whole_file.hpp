#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/ask_user.hpp"
#include "conversion/conversion.hpp"
#include "conversion/os_file.hpp"
#include "conversion/staging.hpp"

namespace Module1 {

// Puts every byte of a new file into `out`, from its start; a failure names the file at fault,
// the one being replaced or the one the bytes are read from.
using WriteContent = std::function<FileError(Staging& out)>;

// Looks at the new file once it is on the disk, before it takes the old one's place.
using CheckWritten = std::function<FileError(const os::File& written)>;

// Replaces the file `name` in the conversion's folder with what `content` writes, so that it
// holds either its old bytes or all of the new ones: they go to a new file beside it, are
// flushed to disk, pass `check` if there is one, and are then renamed over it. A link at `name`
// is replaced, never followed. Retried while the user answers Yes, in two steps: the new file
// written whole (created, written, flushed, checked, closed) and the rename. Between them runs
// `before_rename`; when it answers false, as when the user gives up, the result is false, with
// `name` untouched and the new file removed.
bool WriteWholeFile(Conversion& conversion, const std::string& name, const WriteContent& content,
                    const AskUser& ask, const std::function<bool()>& before_rename,
                    const CheckWritten& check = nullptr);

// Copies `from`, the file named `from_name`, as it was when its state was `opened`, into `out`,
// the new content of `to_name`, without holding the file in memory. A file that ended early is
// not copied: ChangedWhileReadError, naming `from_name`.
FileError CopyContent(const os::File& from, std::string_view from_name, const os::FileState& opened,
                      Staging& out, std::string_view to_name);

// Whether the copy `written` of `from` is one whole version of it: `from` has held still for
// longer than its times can show and a save's pauses last (see WaitUntilStill), and then, read a
// second time, gives the bytes the copy holds, and its state is still `opened`. Times and lengths
// alone miss a save of the same length within one tick of a coarse clock (FAT's two seconds), and
// a write under way when the state was taken; both reads alone miss a save caught half-way that
// holds still through them. Otherwise ChangedWhileReadError, naming `from_name`.
FileError SameAsCopied(const os::File& from, std::string_view from_name,
                       const os::FileState& opened, const os::File& written,
                       std::string_view to_name);

// The convert command's first step: copies the journal at `FileName` to the conversion's working
// copy, once the conversion has its folder. Each try opens the journal by its name, so that it
// copies the journal that is there then, as the game last saved it. The journal is read piece by
// piece, never mapped: the game may rewrite it while we read it. Each step is retried while the
// user answers Yes; false once the user gives up.
bool CopyJournal(Conversion& conversion, const std::string& FileName, const AskUser& ask);

}  // namespace Module1
