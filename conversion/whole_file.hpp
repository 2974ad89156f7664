#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/ask_user.hpp"
#include "conversion/conversion.hpp"
#include "conversion/os_file.hpp"
#include "conversion/staging.hpp"

namespace Module1 {

// Reads the whole file: open, then its length and a view of all of its bytes, then close. Each
// of these steps is retried while the user answers Yes; nullopt once the user gives up.
std::optional<os::View> ReadWholeFile(const std::string& path, const AskUser& ask);

// Puts every byte of a new file into `out`, from its start; a failure names the file at fault,
// the one being replaced or the one the bytes are read from.
using WriteContent = std::function<FileError(Staging& out)>;

// Replaces the file with what `content` writes, so that it holds either its old bytes or all of
// the new ones: they go to a new file beside it, are flushed to disk and then renamed over
// `path`. A link at `path` is replaced, never followed. Retried like ReadWholeFile in two steps,
// the new file written whole (created, written, flushed, closed) and the rename. Between them
// runs `before_rename`; when it answers false, as when the user gives up, the result is false,
// with `path` untouched and the new file removed.
bool WriteWholeFile(Conversion& conversion, const std::string& path, const WriteContent& content,
                    const AskUser& ask, const std::function<bool()>& before_rename);

// Copies `from`, the file named `from_name`, as it was when its state was `opened`, into `out`,
// the new content of `to_name`, without holding the file in memory. A file that changed while
// it was read, shorter than it was or of another length or change time at the end, is not
// copied: ChangedWhileReadError, naming `from_name`.
FileError CopyContent(const os::File& from, std::string_view from_name, const os::FileState& opened,
                      Staging& out, std::string_view to_name);

// The convert command's first step: copies the journal at `FileName` to the conversion's working
// copy, a bare name, in the journal's folder, or in the folder of `into` when it is given; that
// folder becomes the current directory. The journal is read piece by piece, never mapped: the
// game may rewrite it while we read it. Each step is retried while the user answers Yes; false
// once the user gives up.
bool CopyJournal(Conversion& conversion, const std::string& FileName, const AskUser& ask,
                 const std::string& into = {});

}  // namespace Module1
