#include "conversion/engine.hpp"

#include <algorithm>
#include <array>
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

// Runs over the view front to back, a stretch at a time, and lets go of what it has read.
class Reader {
 public:
  // A stretch of 0 would never move on.
  Reader(const os::View& view, std::size_t stretch)
      : view_(view), text_(view.text()), stretch_(std::max<std::size_t>(stretch, 1)) {}

  // The first occurrence of `find` (not empty) from `from` on. Each round tries a stretch of
  // places for it to begin and reads the bytes a match there needs, however long `find` is.
  std::size_t Find(std::string_view find, std::size_t from) {
    for (;;) {
      const std::size_t end = std::min(text_.size(), from + stretch_ + (find.size() - 1));
      const std::size_t match = text_.substr(0, end).find(find, from);
      if (match != std::string_view::npos || end == text_.size()) return match;
      from += stretch_;
      Consumed(from);
    }
  }

  // The span from `begin` to `end` into `out`, stretch by stretch.
  std::error_code Put(std::size_t begin, std::size_t end, Staging& out) {
    while (begin < end) {
      const std::size_t stop = std::min(end, begin + stretch_);
      if (const std::error_code error = out.Put(text_.substr(begin, stop - begin))) return error;
      begin = stop;
      Consumed(begin);
    }
    return {};
  }

 private:
  void Consumed(std::size_t end) {
    if (end - dropped_ < stretch_) return;
    view_.Drop(dropped_, end);
    dropped_ = end;
  }

  const os::View& view_;
  std::string_view text_;
  std::size_t stretch_;
  std::size_t dropped_ = 0;
};

// The whole text with every occurrence replaced, from the first one at `first` on.
std::error_code WriteReplaced(const os::View& view, std::size_t first, std::string_view find,
                              std::string_view replace, std::size_t stretch, Staging& out) {
  Reader reader(view, stretch);
  std::size_t read = 0;
  for (std::size_t match = first; match != std::string_view::npos;
       match = reader.Find(find, read)) {
    if (const std::error_code error = reader.Put(read, match, out)) return error;
    if (const std::error_code error = out.Put(replace)) return error;
    read = match + find.size();
  }
  return reader.Put(read, view.text().size(), out);
}

}  // namespace

PassResult ReplaceInFile(std::string Path, std::string FindText, std::string ReplaceText,
                         const AskUser& ask) {
  Conversion conversion(Path);
  return ReplaceInFile(conversion, std::move(Path), std::move(FindText), std::move(ReplaceText),
                       ask);
}

PassResult ReplaceInFile(Conversion& conversion, std::string Path, std::string FindText,
                         std::string ReplaceText, const AskUser& ask) {
  // A text that lost part of the file while it was read was never the file's: after the user's
  // Yes the pass starts again from its first step and reads the file afresh.
  for (;;) {
    std::optional<os::View> Contents = ReadWholeFile(Path, ask);
    if (!Contents) return PassResult::Failed;

    const std::size_t first = FindText.empty()
                                  ? std::string_view::npos
                                  : Reader(*Contents, conversion.stretch()).Find(FindText, 0);
    std::error_code cut;
    if (first == std::string_view::npos) {
      cut = Contents->Cut(Path);
      if (!cut) return PassResult::NothingToReplace;
    } else {
      const auto write = [&](Staging& out) {
        return FileError{
            WriteReplaced(*Contents, first, FindText, ReplaceText, conversion.stretch(), out),
            Path};
      };
      const auto whole = [&] {
        cut = Contents->Cut(Path);
        if (!cut) Contents->Release();
        return !cut;
      };
      if (WriteWholeFile(conversion, Path, write, ask, whole)) return PassResult::Replaced;
      if (!cut) return PassResult::Failed;
    }
    if (ask(RetryPrompt(Path, cut), kAppTitle) != Answer::Yes) return PassResult::Failed;
  }
}

bool ConvertJournal(Conversion& conversion, const AskUser& ask) {
  if (!conversion.Claim(ask)) return false;
  bool all_completed = true;
  for (const Pass& pass : kPasses) {
    const PassResult result = ReplaceInFile(conversion, conversion.work_path(),
                                            std::string(pass.find), std::string(pass.replace), ask);
    all_completed = all_completed && result != PassResult::Failed;
  }
  return all_completed;
}

bool ConvertJournal(const AskUser& ask) {
  Conversion conversion(WorkFilePath);
  return ConvertJournal(conversion, ask);
}

}  // namespace Module1
