#include "conversion/whole_file.hpp"

#include <algorithm>
#include <memory>

#include "conversion/background_close.hpp"
#include "conversion/os_file.hpp"
#include "conversion/staging.hpp"

namespace Module1 {
namespace {

// The new content's file beside the target; removed again unless it was moved over it.
class PendingFile {
 public:
  explicit PendingFile(const std::string& target) : target_(target) {}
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
    file_.Adopt(-1);
    if (!path_.empty()) os::RemoveQuietly(path_);
    path_.clear();
  }

  std::string target_;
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

bool WriteWholeFile(const std::string& path, const WriteContent& content, const AskUser& ask,
                    const std::function<bool()>& before_rename) {
  PendingFile pending(path);
  // Try again writes a fresh file from the start: after a failed flush Linux has marked the
  // unwritten pages clean, so a second flush reports success for data that never reached the
  // disk. A failed write or close may have lost data the same way.
  const auto write_new_file = [&]() -> FileError {
    if (std::error_code error = pending.Create()) return {error, path};
    if (FileError failure = content(pending.file())) return failure;
    if (std::error_code error = os::FlushToDisk(pending.file())) return {error, path};
    return {pending.file().Close(), path};
  };
  if (!RunStep(ask, write_new_file) || !before_rename()) return false;
  os::File replaced;
  os::HoldReplaced(path, replaced);
  if (!RunStep(path, ask, [&] { return pending.Replace(); })) return false;
  CloseReplaced(std::move(replaced));
  os::FlushFolderOf(path);
  return true;
}

FileError CopyContent(const os::File& from, std::string_view from_name, std::uint64_t length,
                      const os::File& to, std::string_view to_name) {
  Staging out(to);
  const auto buffer = std::make_unique_for_overwrite<char[]>(Staging::kCapacity);
  for (std::uint64_t done = 0; done < length;) {
    std::size_t got = 0;
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - done, Staging::kCapacity));
    if (const std::error_code error = os::ReadAt(from, buffer.get(), want, done, got)) {
      return {error, from_name};
    }
    if (got == 0) break;  // the file shrank since its length was asked
    if (const std::error_code error = out.Put({buffer.get(), got})) return {error, to_name};
    done += got;
  }
  return {out.Flush(), to_name};
}

}  // namespace Module1
