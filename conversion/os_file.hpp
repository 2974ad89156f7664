#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

// The few file-system calls the engine makes, one body per operating system. Paths are UTF-8
// (on Linux, the name's bytes as they are).
namespace Module1::os {

// Owns one open file of the operating system.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) Adopt(std::exchange(other.handle_, kClosed));
    return *this;
  }
  // Closes a file still open, reporting nothing: where its close must be checked, Close is
  // called first.
  ~File() { Close(); }

  bool is_open() const { return handle_ != kClosed; }
  std::intptr_t handle() const { return handle_; }
  void Adopt(std::intptr_t handle) {
    Close();
    handle_ = handle;
  }
  // The file is released even when the system reports an error, so a retry has nothing left
  // to close and succeeds.
  std::error_code Close();

 private:
  // Both systems name no open file by -1 (INVALID_HANDLE_VALUE on Windows).
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

// A read-only view of a whole file, one text, that stays valid after the file is closed.
class View {
 public:
  View() = default;
  View(View&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        identity_(std::exchange(other.identity_, {})) {}
  View& operator=(View&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      identity_ = std::exchange(other.identity_, {});
    }
    return *this;
  }
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View() { Release(); }

  std::string_view text() const { return {data_, size_}; }

  // The bytes from `begin` to `end` have been read; the memory holding them may go. The text
  // stays as it is: a later read of them gets them again from the file.
  void Drop(std::size_t begin, std::size_t end) const;

  // Whether part of the file was cut off while it was mapped, so that the text holds zeros
  // where the lost part was and is not the file's; the error to tell the user, if so. `path`
  // names the file, which is looked at again: cut within its last page, it raises no fault.
  std::error_code Cut(const std::string& path) const;

  // Windows refuses to replace a file that has a mapped view: a pass lets go of its view before
  // it replaces the file.
  void Release() noexcept;

 private:
  friend std::error_code MapAll(const File& file, View& view);

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  // Which file it is a view of, where Cut needs to know: its device and file numbers.
  std::array<std::uint64_t, 2> identity_{};
};

// The error the last failing system call left.
std::error_code LastError();

// The errors the system has a number for but no words that tell the user the cause: the
// number is the system's, the description ours.
class ExplainedErrors : public std::error_category {
 public:
  explicit constexpr ExplainedErrors(const char* description) : description_(description) {}
  const char* name() const noexcept override { return "file"; }
  std::string message(int) const override { return description_; }

 private:
  const char* description_;
};

// The early flush of the one new file a conversion writes at a time (see StartWriteback); its
// state is the conversion's own, never shared with another thread.
class EarlyFlush {
 public:
  EarlyFlush();
  ~EarlyFlush();
  EarlyFlush(const EarlyFlush&) = delete;
  EarlyFlush& operator=(const EarlyFlush&) = delete;

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

std::error_code OpenForInput(const std::string& path, File& file);

// What tells one version of an open file from another: its length and when it last changed.
struct FileState {
  std::uint64_t length = 0;
  std::array<std::int64_t, 2> changed{};
  bool operator==(const FileState&) const = default;
};

// The open file's state. Only regular files are read: pipes and devices could block or never
// end.
std::error_code StateOf(const File& file, FileState& state);

// The error of a journal whose state at the end of its copy is not the one it had when it was
// opened, or that ended early: the copy is not the journal's.
std::error_code ChangedWhileReadError();

// The open file's length and a view of all of its bytes, as StateOf checks it.
std::error_code MapAll(const File& file, View& view);

// Up to `size` bytes from `offset`; `got` is 0 at the file's end.
std::error_code ReadAt(const File& file, char* buffer, std::size_t size, std::uint64_t offset,
                       std::size_t& got);

// A new, empty file in the folder of `target`, created exclusively; `created` is its path. It
// takes the permission bits of an existing regular `target` where the file system allows, but
// never its set-ID or sticky bits. A read-only `target` is not to be replaced: access denied.
// While `file` is open, the new file is this process's own: RemoveStalePending leaves it be.
std::error_code CreateBeside(const std::string& target, File& file, std::string& created);

// Removes the new files that CreateBeside made beside `target` and that no running process owns
// any more, left by runs that were killed or could not remove them. Only housekeeping: one that
// cannot be removed now goes at a later run.
void RemoveStalePending(const std::string& target);

// Takes the folder of `target` for one conversion at a time, across processes, until `lock` is
// closed; waits about a second for another conversion to end, and then fails with
// FolderBusyError(). Where the file system has no locks to offer, nothing is held.
std::error_code LockFolderOf(const std::string& target, File& lock);

// Another conversion holds the folder.
std::error_code FolderBusyError();

// Writes all of `bytes` at `offset`, short writes and interruptions included.
std::error_code WriteAt(const File& file, std::string_view bytes, std::uint64_t offset);

// Starts writing the given stretch to disk, and where the system can do it without waiting,
// flushing what the file has so far, so that the disk is kept busy from the start and the
// flush at the end has little left to wait for. Stretches come in order, from offset 0 for each
// new file. Only a hint: FlushToDisk reports what failed.
void StartWriteback(const File& file, EarlyFlush& early, std::uint64_t offset,
                    std::uint64_t length);

// Every byte written is on the disk, or the error of a flush, the early ones included.
std::error_code FlushToDisk(const File& file, EarlyFlush& early);

// The new file that `early` was flushing is given up: a flush on its way is waited for and its
// outcome forgotten, so that the next file starts afresh.
void AbandonEarlyFlush(EarlyFlush& early);

// Moves `from` over `target` in one step; a link at `target` is replaced, not followed.
std::error_code ReplaceFile(const std::string& from, const std::string& target);

// Holds the file at `target`, which is about to be replaced, open without reading it: a file
// system that frees a replaced file's blocks while the rename waits (ext4 with discard) then
// frees them when `held` is closed. Only a hint; nothing is held where there is nothing to gain.
void HoldReplaced(const std::string& target, File& held);

// Only after a failure the user was told of: a stray new file cannot harm the target.
void RemoveQuietly(const std::string& path);

// Makes a rename in the folder of `path` durable. The new content is in place whatever
// happens here, so a folder that cannot be flushed is no reason to report a failure.
void FlushFolderOf(const std::string& path);

// Makes the folder of `path` the current directory; a bare name leaves it as it is.
std::error_code EnterFolderOf(const std::string& path);

// Windows shows a name that starts with a dot, so there the new file beside the target is
// hidden and kept out of the search index while it waits (`pending`), and shown again just
// before it is moved into place, so that the target itself is never hidden. Linux has nothing
// to do: the dot hides it.
std::error_code MarkPending(const std::string& path, bool pending);

}  // namespace Module1::os
