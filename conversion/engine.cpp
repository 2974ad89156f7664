#include "conversion/engine.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "conversion/os_file.hpp"
#include "conversion/staging.hpp"
#include "conversion/whole_file.hpp"

namespace Module1 {
namespace {

struct Pass {
  std::string_view find;
  std::string_view replace;
};

constexpr std::array<Pass, 6> kPasses{{
    {R"(<FONT COLOR="9F0000">)", ""},
    {"</FONT><BR>", "\t"},
    {"<P>", "\r"},
    {"@", ""},
    {"#", ""},
    {"\n", ""},
}};

// Room for a piece and for what a match of `find` may still need of the piece before it:
// fewer bytes than `find` has.
std::size_t BufferFor(std::size_t piece, std::string_view find) { return piece + find.size(); }

// One pass's reading of its file, named `name`, front to back a piece at a time into `buffer`
// (BufferFor the piece and `find`), finding `find` (not empty) also where it spans two pieces,
// whatever the file's length. A file that ends early was changed under the pass: what was read
// is not the file, and the error says so.
class PassReader {
 public:
  PassReader(const os::File& file, std::uint64_t length, std::string_view find,
             std::string_view replace, std::size_t piece, std::string_view name, char* buffer)
      : file_(file),
        length_(length),
        find_(find),
        replace_(replace),
        piece_(piece),
        name_(name),
        buffer_(buffer) {}

  // Reads on up to the piece that holds the first occurrence; `found` tells whether there is
  // one. Nothing is written, and what is held stays for WriteReplaced.
  FileError FindFirst(bool& found) { return Run(nullptr, found); }

  // Writes the file's whole text to `out` with every occurrence replaced, going on from the
  // piece FindFirst stopped in when that is the first: the file is then read once, as any file
  // of one piece is. Past the first, the pieces before it were let go, and all is read afresh.
  FileError WriteReplaced(Staging& out) {
    if (read_ > held_) read_ = held_ = 0;
    bool found = false;
    return Run(&out, found);
  }

 private:
  // What a match may still need of the piece before: fewer bytes than `find` has.
  std::size_t carry_max() const { return find_.size() - 1; }

  // Goes through what is held and then the pieces after it. With `out`, writes the text there
  // with every occurrence replaced; without, stops at the first one, keeping what is held.
  FileError Run(Staging* out, bool& found) {
    const auto put = [&](std::string_view bytes) -> FileError { return {out->Put(bytes), name_}; };
    found = false;
    for (;;) {
      const std::string_view text(buffer_, held_);
      std::size_t from = 0;
      for (std::size_t match; (match = text.find(find_, from)) != std::string_view::npos;
           from = match + find_.size()) {
        found = true;
        if (out == nullptr) return {};
        if (FileError failure = put(text.substr(from, match - from))) return failure;
        if (FileError failure = put(replace_)) return failure;
      }
      const bool last = read_ == length_;
      const std::size_t settled =
          last ? text.size() : std::max(from, text.size() - std::min(carry_max(), text.size()));
      if (out != nullptr) {
        if (FileError failure = put(text.substr(from, settled - from))) return failure;
      }
      if (last) return {};
      held_ -= settled;
      std::memmove(buffer_, buffer_ + settled, held_);
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece_, length_ - read_));
      if (const std::error_code error = os::ReadExactly(file_, buffer_ + held_, want, read_)) {
        return {error, name_};
      }
      read_ += want;
      held_ += want;
    }
  }

  const os::File& file_;
  std::uint64_t length_;
  std::string_view find_;
  std::string_view replace_;
  std::size_t piece_;
  std::string_view name_;
  char* buffer_;
  // The bytes of the file read so far, and how many of the last of them the buffer holds.
  std::uint64_t read_ = 0;
  std::size_t held_ = 0;
};

// ReplaceInFile, reading into `buffer`, which has room BufferFor the conversion's piece and
// `FindText`.
PassResult RunPass(Conversion& conversion, const std::string& Path, std::string_view FindText,
                   std::string_view ReplaceText, const AskUser& ask, char* buffer) {
  if (!conversion.Claim(ask)) return PassResult::Failed;
  os::File file;
  std::optional<PassReader> reader;
  const auto open = [&]() -> FileError {
    os::FileState state;
    if (const std::error_code error = os::OpenForInput(conversion.folder(), Path, file)) {
      return {error, Path};
    }
    if (const std::error_code error = os::StateOf(file, state)) return {error, Path};
    reader.emplace(file, state.length, FindText, ReplaceText, conversion.piece(), Path, buffer);
    return {};
  };
  // Any failure to open or read the file, a short read or another, is offered to the user; after
  // Yes the pass opens the file again and reads it from its start as it is by then, in either
  // step: a read that failed part of the way did not read the file whole.
  bool found = false;
  const auto open_and_find = [&]() -> FileError {
    if (FileError failure = open()) return failure;
    return FindText.empty() ? FileError{} : reader->FindFirst(found);
  };
  if (!RunStep(ask, open_and_find)) return PassResult::Failed;
  // Only a match found makes the new file: a pass with nothing to replace writes nothing, not
  // even beside the file, and leaves it as it was, to its times.
  const auto close = [&] { return RunStep(Path, ask, [&] { return file.Close(); }); };
  if (!found) return close() ? PassResult::NothingToReplace : PassResult::Failed;

  bool first_try = true;
  const auto write = [&](Staging& out) -> FileError {
    if (!std::exchange(first_try, false)) {
      if (FileError failure = open()) return failure;
    }
    return reader->WriteReplaced(out);
  };
  return WriteWholeFile(conversion, Path, write, ask, close) ? PassResult::Replaced
                                                             : PassResult::Failed;
}

}  // namespace

PassResult ReplaceInFile(Conversion& conversion, std::string Path, std::string FindText,
                         std::string ReplaceText, const AskUser& ask) {
  const auto buffer =
      std::make_unique_for_overwrite<char[]>(BufferFor(conversion.piece(), FindText));
  return RunPass(conversion, Path, FindText, ReplaceText, ask, buffer.get());
}

bool ConvertJournal(Conversion& conversion, const AskUser& ask) {
  if (!conversion.Claim(ask)) return false;
  // One buffer serves the six passes: a new one for each would touch its pages afresh, which
  // costs a journal of a MiB more time than its reads.
  const Pass& longest = std::ranges::max(kPasses, {}, [](const Pass& p) { return p.find.size(); });
  const auto buffer =
      std::make_unique_for_overwrite<char[]>(BufferFor(conversion.piece(), longest.find));
  bool all_completed = true;
  for (const Pass& pass : kPasses) {
    const PassResult result =
        RunPass(conversion, conversion.WorkFilePath(), pass.find, pass.replace, ask, buffer.get());
    all_completed = all_completed && result != PassResult::Failed;
  }
  return all_completed;
}

}  // namespace Module1
