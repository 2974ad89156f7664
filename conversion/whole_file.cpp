#include "conversion/whole_file.hpp"

#include <algorithm>
#include <memory>

#include "conversion/os_file.hpp"

namespace Module1 {
namespace {

// The new content's file beside the target; removed again unless it was moved over it.
class PendingFile {
 public:
  PendingFile(const std::string& target, os::EarlyFlush& early) : target_(target), early_(early) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Discard(); }

  os::File& file() { return file_; }

  std::error_code Create() {
    Discard();
    return os::CreateBeside(target_, file_, path_);
  }

  // Shown only for the move, so that the target is never hidden, and hidden again while the
  // user is asked after the move failed. Should hiding it fail, a file in view harms nothing,
  // and the move's error is the one to tell.
  std::error_code Replace() {
    if (const std::error_code error = os::MarkPending(path_, false)) return error;
    if (const std::error_code error = os::ReplaceFile(path_, target_)) {
      os::MarkPending(path_, true);
      return error;
    }
    path_.clear();
    return {};
  }

 private:
  void Discard() {
    os::AbandonEarlyFlush(early_);
    file_.Adopt(-1);
    if (!path_.empty()) os::RemoveQuietly(path_);
    path_.clear();
  }

  std::string target_;
  os::EarlyFlush& early_;
  std::string path_;
  os::File file_;
};

}  // namespace

std::optional<os::View> ReadWholeFile(const std::string& path, const AskUser& ask) {
  os::File file;
  os::View contents;
  if (!RunStep(path, ask, [&] { return os::OpenForInput(path, file); }) ||
      !RunStep(path, ask, [&] { return os::MapAll(file, contents); }) ||
      !RunStep(path, ask, [&] { return file.Close(); })) {
    return std::nullopt;
  }
  return contents;
}

bool WriteWholeFile(Conversion& conversion, const std::string& path, const WriteContent& content,
                    const AskUser& ask, const std::function<bool()>& before_rename) {
  PendingFile pending(path, conversion.early_flush());
  // Try again writes a fresh file from the start: after a failed flush Linux has marked the
  // unwritten pages clean, so a second flush reports success for data that never reached the
  // disk. A failed write or close may have lost data the same way.
  const auto write_new_file = [&]() -> FileError {
    if (std::error_code error = pending.Create()) return {error, path};
    Staging out(pending.file(), conversion.early_flush());
    if (FileError failure = content(out)) return failure;
    if (std::error_code error = out.Flush()) return {error, path};
    if (std::error_code error = os::FlushToDisk(pending.file(), conversion.early_flush())) {
      return {error, path};
    }
    return {pending.file().Close(), path};
  };
  if (!RunStep(ask, write_new_file) || !before_rename()) return false;
  os::File replaced;
  os::HoldReplaced(path, replaced);
  if (!RunStep(path, ask, [&] { return pending.Replace(); })) return false;
  conversion.CloseReplaced(std::move(replaced));
  os::FlushFolderOf(path);
  return true;
}

FileError CopyContent(const os::File& from, std::string_view from_name, const os::FileState& opened,
                      Staging& out, std::string_view to_name) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(Staging::kCapacity);
  for (std::uint64_t done = 0; done < opened.length;) {
    std::size_t got = 0;
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(opened.length - done, Staging::kCapacity));
    if (const std::error_code error = os::ReadAt(from, buffer.get(), want, done, got)) {
      return {error, from_name};
    }
    if (got == 0) return {os::ChangedWhileReadError(), from_name};
    if (const std::error_code error = out.Put({buffer.get(), got})) return {error, to_name};
    done += got;
  }
  os::FileState now;
  if (const std::error_code error = os::StateOf(from, now)) return {error, from_name};
  if (now != opened) return {os::ChangedWhileReadError(), from_name};
  return {};
}

bool CopyJournal(Conversion& conversion, const std::string& FileName, const AskUser& ask,
                 const std::string& into) {
  os::File journal;
  os::FileState opened;
  // Each try copies the journal from its start as it is then.
  const auto copy = [&](Staging& out) -> FileError {
    if (const std::error_code error = os::StateOf(journal, opened)) return {error, FileName};
    return CopyContent(journal, FileName, opened, out, conversion.work_path());
  };
  const auto close_journal = [&] {
    return RunStep(FileName, ask, [&] { return journal.Close(); });
  };
  return RunStep(FileName, ask, [&] { return os::OpenForInput(FileName, journal); }) &&
         RunStep(FileName, ask, [&] { return os::StateOf(journal, opened); }) &&
         RunStep(into.empty() ? FileName : into, ask,
                 [&] { return os::EnterFolderOf(into.empty() ? FileName : into); }) &&
         conversion.Claim(ask) &&
         WriteWholeFile(conversion, conversion.work_path(), copy, ask, close_journal);
}

}  // namespace Module1
