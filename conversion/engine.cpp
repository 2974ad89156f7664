#include "conversion/engine.hpp"

#include <array>
#include <cstring>
#include <string_view>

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

// No replacement is longer than its search text, so the text shrinks in its own buffer:
// the write position never overtakes the read position.
void ReplaceInPlace(FileBuffer& text, std::size_t first, std::string_view find,
                    std::string_view replace) {
  char* data = text.data();
  const std::string_view original = text.view();
  std::size_t read = first;  // what comes before the first match stays where it is
  std::size_t write = first;
  for (std::size_t match = first; match != std::string_view::npos;
       match = original.find(find, read)) {
    std::memmove(data + write, data + read, match - read);
    write += match - read;
    std::memcpy(data + write, replace.data(), replace.size());
    write += replace.size();
    read = match + find.size();
  }
  std::memmove(data + write, data + read, text.size() - read);
  text.Shrink(write + text.size() - read);
}

std::error_code ReplaceIntoLarger(FileBuffer& text, std::size_t first, std::string_view find,
                                  std::string_view replace) {
  const std::string_view original = text.view();
  std::size_t count = 0;
  for (std::size_t match = first; match != std::string_view::npos;
       match = original.find(find, match + find.size())) {
    ++count;
  }
  FileBuffer result;
  const std::size_t size = original.size() + count * (replace.size() - find.size());
  if (const std::error_code error = FileBuffer::Allocate(size, result)) return error;

  char* out = result.data();
  std::size_t read = 0;
  for (std::size_t match = first; match != std::string_view::npos;
       match = original.find(find, read)) {
    out = std::copy(original.begin() + read, original.begin() + match, out);
    out = std::copy(replace.begin(), replace.end(), out);
    read = match + find.size();
  }
  std::copy(original.begin() + read, original.end(), out);
  text = std::move(result);
  return {};
}

}  // namespace

PassResult ReplaceInFile(std::string Path, std::string FindText, std::string ReplaceText,
                         const AskUser& ask) {
  std::optional<FileBuffer> Contents = ReadWholeFile(Path, ask);
  if (!Contents) return PassResult::Failed;

  const std::size_t first =
      FindText.empty() ? std::string_view::npos : Contents->view().find(FindText);
  if (first == std::string_view::npos) return PassResult::NothingToReplace;

  if (ReplaceText.size() <= FindText.size()) {
    ReplaceInPlace(*Contents, first, FindText, ReplaceText);
  } else if (!RunStep(Path, ask,
                      [&] { return ReplaceIntoLarger(*Contents, first, FindText, ReplaceText); })) {
    return PassResult::Failed;
  }
  return WriteWholeFile(Path, Contents->view(), ask) ? PassResult::Replaced : PassResult::Failed;
}

bool ConvertJournal(const AskUser& ask) {
  bool all_completed = true;
  for (const Pass& pass : kPasses) {
    const PassResult result =
        ReplaceInFile(WorkFilePath, std::string(pass.find), std::string(pass.replace), ask);
    all_completed = all_completed && result != PassResult::Failed;
  }
  return all_completed;
}

}  // namespace Module1
