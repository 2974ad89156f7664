#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "conversion/ask_user.hpp"
#include "conversion/os_file.hpp"

namespace Module1 {

// Reads the whole file: open, then its length and a view of all of its bytes, then close. Each
// of these steps is retried while the user answers Yes; nullopt once the user gives up.
std::optional<os::View> ReadWholeFile(const std::string& path, const AskUser& ask);

// Writes every byte of a new file into `file`, from its start; a failure names the file at
// fault, the one being replaced or the one the bytes are read from.
using WriteContent = std::function<FileError(const os::File& file)>;

// Replaces the file with what `content` writes, so that it holds either its old bytes or all of
// the new ones: they go to a new file beside it, are flushed to disk and then renamed over
// `path`. A link at `path` is replaced, never followed. Retried like ReadWholeFile in two steps,
// the new file written whole (created, written, flushed, closed) and the rename. Between them
// runs `before_rename`; when it answers false, as when the user gives up, the result is false,
// with `path` untouched and the new file removed.
bool WriteWholeFile(const std::string& path, const WriteContent& content, const AskUser& ask,
                    const std::function<bool()>& before_rename);

// Copies the first `length` bytes of `from`, the file named `from_name` (fewer if it has
// shrunk), into `to`, the new content of `to_name`, without holding the file in memory.
FileError CopyContent(const os::File& from, std::string_view from_name, std::uint64_t length,
                      const os::File& to, std::string_view to_name);

}  // namespace Module1
