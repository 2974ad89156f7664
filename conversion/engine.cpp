#include "conversion/engine.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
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

// Reads the first `length` bytes of `file`, named `name`, front to back a piece at a time, and
// finds `find` (not empty) in them, also where it spans two pieces. With `out`, writes the whole
// text to it with every occurrence replaced; without, stops at the first occurrence. `found`
// tells whether there was one. A file that ends early was changed under the pass: what was read
// is not the file, and the error says so.
FileError Stream(const os::File& file, std::uint64_t length, std::string_view find,
                 std::string_view replace, std::size_t piece, std::string_view name, Staging* out,
                 bool& found) {
  found = false;
  // What a match may still need of the piece before: fewer bytes than `find` has.
  const std::size_t carry_max = find.size() - 1;
  const auto buffer = std::make_unique_for_overwrite<char[]>(piece + carry_max);
  const auto put = [&](std::string_view bytes) -> FileError { return {out->Put(bytes), name}; };
  std::size_t carried = 0;
  for (std::uint64_t read = 0;;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece, length - read));
    if (const std::error_code error = os::ReadExactly(file, buffer.get() + carried, want, read)) {
      return {error, name};
    }
    read += want;
    const bool last = read == length;
    const std::string_view text(buffer.get(), carried + want);
    std::size_t from = 0;
    for (std::size_t match; (match = text.find(find, from)) != std::string_view::npos;
         from = match + find.size()) {
      found = true;
      if (out == nullptr) return {};
      if (FileError failure = put(text.substr(from, match - from))) return failure;
      if (FileError failure = put(replace)) return failure;
    }
    const std::size_t settled =
        last ? text.size() : std::max(from, text.size() - std::min(carry_max, text.size()));
    if (out != nullptr) {
      if (FileError failure = put(text.substr(from, settled - from))) return failure;
    }
    if (last) return {};
    carried = text.size() - settled;
    std::memmove(buffer.get(), buffer.get() + settled, carried);
  }
}

}  // namespace

PassResult ReplaceInFile(Conversion& conversion, std::string Path, std::string FindText,
                         std::string ReplaceText, const AskUser& ask) {
  if (!conversion.Claim(ask)) return PassResult::Failed;
  const auto open = [&](os::File& file, os::FileState& state) -> FileError {
    if (const std::error_code error = os::OpenForInput(conversion.folder(), Path, file)) {
      return {error, Path};
    }
    return {os::StateOf(file, state), Path};
  };
  // A file that lost part of itself while it was read was never read whole: after the user's
  // Yes the pass starts again from its first step and reads the file afresh.
  for (;;) {
    os::File file;
    os::FileState state;
    if (!RunStep(ask, [&] { return open(file, state); })) return PassResult::Failed;
    bool found = false;
    if (!FindText.empty()) {
      if (const FileError failure = Stream(file, state.length, FindText, ReplaceText,
                                           conversion.piece(), Path, nullptr, found)) {
        if (ask(RetryPrompt(Path, failure.error), kAppTitle) != Answer::Yes) {
          return PassResult::Failed;
        }
        continue;
      }
    }
    const auto close = [&] { return RunStep(Path, ask, [&] { return file.Close(); }); };
    if (!found) return close() ? PassResult::NothingToReplace : PassResult::Failed;

    // Each try after the first reads the file as it is by then, from its start.
    bool first_try = true;
    const auto write = [&](Staging& out) -> FileError {
      if (!std::exchange(first_try, false)) {
        if (FileError failure = open(file, state)) return failure;
      }
      bool replaced = false;
      return Stream(file, state.length, FindText, ReplaceText, conversion.piece(), Path, &out,
                    replaced);
    };
    return WriteWholeFile(conversion, Path, write, ask, close) ? PassResult::Replaced
                                                               : PassResult::Failed;
  }
}

bool ConvertJournal(Conversion& conversion, const AskUser& ask) {
  if (!conversion.Claim(ask)) return false;
  bool all_completed = true;
  for (const Pass& pass : kPasses) {
    const PassResult result = ReplaceInFile(conversion, conversion.WorkFilePath(),
                                            std::string(pass.find), std::string(pass.replace), ask);
    all_completed = all_completed && result != PassResult::Failed;
  }
  return all_completed;
}

}  // namespace Module1
