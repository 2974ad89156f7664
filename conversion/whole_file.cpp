#include "conversion/whole_file.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "conversion/os_file.hpp"

namespace Module1 {
namespace {

// The new content's file beside the target; removed again unless it was moved over it.
class PendingFile {
 public:
  PendingFile(const os::Folder& folder, const std::string& target, os::EarlyFlush& early)
      : folder_(folder), target_(target), early_(early) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Discard(); }

  os::File& file() { return file_; }

  std::error_code Create() {
    Discard();
    return os::CreateBeside(folder_, target_, file_, name_);
  }

  // Shown only for the move, so that the target is never hidden, and hidden again while the
  // user is asked after the move failed. Should hiding it fail, a file in view harms nothing,
  // and the move's error is the one to tell.
  std::error_code Replace() {
    if (const std::error_code error = os::MarkPending(folder_, name_, false)) return error;
    if (const std::error_code error = os::ReplaceFile(folder_, name_, target_)) {
      os::MarkPending(folder_, name_, true);
      return error;
    }
    name_.clear();
    return {};
  }

 private:
  void Discard() {
    // Before the close: the flush in flight is known by its descriptor's number, which the
    // close frees for the next file.
    os::AbandonEarlyFlush(early_);
    file_.Adopt(-1);
    if (!name_.empty()) os::RemoveQuietly(folder_, name_);
    name_.clear();
  }

  const os::Folder& folder_;
  std::string target_;
  os::EarlyFlush& early_;
  std::string name_;
  os::File file_;
};

// A piece of the journal: one that ends before the length it had at the start of its copy was
// changed while it was read.
std::error_code ReadOfJournal(const os::File& journal, char* buffer, std::size_t size,
                              std::uint64_t offset) {
  const std::error_code error = os::ReadExactly(journal, buffer, size, offset);
  return error == os::ShortenedError() ? os::ChangedWhileReadError() : error;
}

// Whether the first `length` bytes of the journal `a` and of its copy `b` are the same; the file
// at fault otherwise.
FileError SameBytes(const os::File& a, std::string_view a_name, const os::File& b,
                    std::string_view b_name, std::uint64_t length) {
  const auto buffers = std::make_unique_for_overwrite<char[]>(2 * kReadPiece);
  char* const in_a = buffers.get();
  char* const in_b = in_a + kReadPiece;
  for (std::uint64_t done = 0; done < length;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kReadPiece));
    if (const std::error_code error = ReadOfJournal(a, in_a, want, done)) return {error, a_name};
    if (const std::error_code error = os::ReadExactly(b, in_b, want, done)) return {error, b_name};
    if (std::memcmp(in_a, in_b, want) != 0) return {os::ChangedWhileReadError(), a_name};
    done += want;
  }
  return {};
}

}  // namespace

bool WriteWholeFile(Conversion& conversion, const std::string& name, const WriteContent& content,
                    const AskUser& ask, const std::function<bool()>& before_rename,
                    const CheckWritten& check) {
  const os::Folder& folder = conversion.folder();
  PendingFile pending(folder, name, conversion.early_flush());
  // Try again writes a fresh file from the start: after a failed flush Linux has marked the
  // unwritten pages clean, so a second flush reports success for data that never reached the
  // disk. A failed write or close may have lost data the same way.
  const auto write_new_file = [&]() -> FileError {
    if (std::error_code error = pending.Create()) return {error, name};
    Staging out(pending.file(), conversion.early_flush());
    if (FileError failure = content(out)) return failure;
    if (std::error_code error = out.Flush()) return {error, name};
    if (std::error_code error = os::FlushToDisk(pending.file(), conversion.early_flush())) {
      return {error, name};
    }
    if (check) {
      if (FileError failure = check(pending.file())) return failure;
    }
    return {pending.file().Close(), name};
  };
  if (!RunStep(ask, write_new_file) || !before_rename()) return false;
  os::File replaced;
  os::HoldReplaced(folder, name, replaced);
  if (!RunStep(name, ask, [&] { return pending.Replace(); })) return false;
  conversion.CloseReplaced(std::move(replaced));
  os::FlushFolder(folder);
  return true;
}

FileError CopyContent(const os::File& from, std::string_view from_name, const os::FileState& opened,
                      Staging& out, std::string_view to_name) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kReadPiece);
  for (std::uint64_t done = 0; done < opened.length;) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(opened.length - done, kReadPiece));
    if (const std::error_code error = ReadOfJournal(from, buffer.get(), want, done)) {
      return {error, from_name};
    }
    if (const std::error_code error = out.Put({buffer.get(), want})) return {error, to_name};
    done += want;
  }
  return {};
}

FileError SameAsCopied(const os::File& from, std::string_view from_name,
                       const os::FileState& opened, const os::File& written,
                       std::string_view to_name) {
  if (const std::error_code error = os::WaitUntilStill(from, opened)) return {error, from_name};
  if (FileError failure = SameBytes(from, from_name, written, to_name, opened.length)) {
    return failure;
  }
  os::FileState now;
  if (const std::error_code error = os::StateOf(from, now)) return {error, from_name};
  if (now != opened) return {os::ChangedWhileReadError(), from_name};
  return {};
}

bool CopyJournal(Conversion& conversion, const std::string& FileName, const AskUser& ask) {
  if (!conversion.Claim(ask, FileName)) return false;
  os::File journal;
  os::FileState opened;
  const auto copy = [&](Staging& out) -> FileError {
    if (const std::error_code error = os::OpenForInput(FileName, journal)) {
      return {error, FileName};
    }
    if (const std::error_code error = os::StateOf(journal, opened)) return {error, FileName};
    return CopyContent(journal, FileName, opened, out, conversion.WorkFilePath());
  };
  const auto close_journal = [&] {
    return RunStep(FileName, ask, [&] { return journal.Close(); });
  };
  // The second look, once the copy is on the disk, where a failure to write it is told as such.
  const auto check = [&](const os::File& written) {
    return SameAsCopied(journal, FileName, opened, written, conversion.WorkFilePath());
  };
  return WriteWholeFile(conversion, conversion.WorkFilePath(), copy, ask, close_journal, check);
}

}  // namespace Module1
