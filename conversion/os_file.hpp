#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// The few file-system calls the engine makes. The rules that are the same on both systems (the
// names of new files, the waits, what may be replaced) are in os_file.cpp; os_file_linux.cpp and
// os_file_windows.cpp hold the system calls. Paths are UTF-8 (on Linux, the name's bytes as they
// are).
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

// The folder a conversion works in, held open by the conversion itself, so that nothing it
// touches depends on the current directory and every name it uses is in that one folder,
// however the folder was named: on Linux the *at calls reach its entries; on Windows each name
// is joined to the path the file system resolves the open folder to.
class Folder {
 public:
  // The folder as it was named, for the user.
  const std::string& path() const { return path_; }
  bool is_open() const { return handle_.is_open(); }
  const File& handle() const { return handle_; }

 private:
  friend std::error_code OpenFolder(const std::string& path, Folder& folder);

  std::string path_;
  File handle_;
};

// The folder of `path` and the name in it; a bare name is in ".".
std::pair<std::string, std::string> SplitPath(const std::string& path);

std::error_code OpenFolder(const std::string& path, Folder& folder);

// What one file is, whatever its names: its device and file numbers (on Windows the volume's
// serial number and the file's index). Zero for none.
struct FileIdentity {
  std::array<std::uint64_t, 2> numbers{};
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` names, links followed; none when there is no such file.
FileIdentity IdentityOf(const std::string& path);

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
// state, and on Linux the kernel's context for it, are the conversion's own, never shared with
// another thread or conversion.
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

// The file at `path` (the journal the conversion reads: the chosen one, or the twin the game's
// writes went to), or the file `name` in `folder`.
std::error_code OpenForInput(const std::string& path, File& file);
std::error_code OpenForInput(const Folder& folder, const std::string& name, File& file);

// What tells one version of an open file from another: its length and when it last changed.
// `written` is its last-write time in nanoseconds since 1970 (UTC), as its file system keeps it:
// the time that tells how long the file has held still, and the one a user or a test may set.
struct FileState {
  std::uint64_t length = 0;
  std::array<std::int64_t, 2> changed{};
  std::int64_t written = 0;
  bool operator==(const FileState&) const = default;
};

// The open file's state. Only regular files are read: pipes and devices could block or never
// end.
std::error_code StateOf(const File& file, FileState& state);

// Whether `path` names a regular file, links followed: one that StateOf would accept once
// opened. The file is not opened for reading.
bool IsRegularFile(const std::string& path);

// The error of a journal that was not the same from the start of its copy to the end, or that
// ended early: the copy is not the journal's.
std::error_code ChangedWhileReadError();

// The error of a file that ended before the length it had when it was opened: what was read
// is not the file's.
std::error_code ShortenedError();

// Returns once the file opened in `opened` has held still for longer than its file system's times
// can show and than the pauses within one save last, so that a save caught half-way is not taken
// for a whole one: at once for a file last written well before, else after a wait of a few
// seconds at most. ChangedWhileReadError when the file changes meanwhile.
std::error_code WaitUntilStill(const File& file, const FileState& opened);

// Exactly `size` bytes from `offset`, or ShortenedError where the file ends before them.
std::error_code ReadExactly(const File& file, char* buffer, std::size_t size, std::uint64_t offset);

// A new, empty file beside `target` in `folder`, created exclusively, open for reading and
// writing; `created` is its name. It takes the permission bits of an existing regular `target`
// where the file system allows, but never its set-ID or sticky bits. A read-only `target` is not
// to be replaced: access denied. While `file` is open, the new file is this process's own:
// RemoveStalePending leaves it be.
std::error_code CreateBeside(const Folder& folder, const std::string& target, File& file,
                             std::string& created);

// Removes the new files that CreateBeside made beside `target` and that no running process owns
// any more, left by runs that were killed or could not remove them: regular files only, and never
// the journal at `journal` (empty for none), neither a file of its name nor the file it is, even
// when it is named like a leftover and the game saves it meanwhile. Only housekeeping: one that
// cannot be removed now goes at a later run.
void RemoveStalePending(const Folder& folder, const std::string& target,
                        const std::string& journal);

// Takes `folder` for one conversion of `target` at a time, across processes, until `lock` is
// closed; waits about a second for another conversion to end, and then fails with
// FolderBusyError(). Where the file system has no locks to offer, nothing is held. `locked`
// names, for the user, what a failure met: the folder, or on Windows a file or folder that has
// the lock file's name and stands in its way.
std::error_code LockFolder(const Folder& folder, const std::string& target, File& lock,
                           std::string& locked);

// Another conversion holds the folder.
std::error_code FolderBusyError();

// Writes all of `bytes` at `offset`, short writes and interruptions included.
std::error_code WriteAt(const File& file, std::string_view bytes, std::uint64_t offset);

// Starts writing the given span to disk, and where the system can do it without waiting,
// flushing what the file has so far, so that the disk is kept busy from the start and the
// flush at the end has little left to wait for. Spans come in order, from offset 0 for each
// new file. Only a hint: FlushToDisk reports what failed.
void StartWriteback(const File& file, EarlyFlush& early, std::uint64_t offset,
                    std::uint64_t length);

// Every byte written is on the disk, or the error of a flush, the early ones included.
std::error_code FlushToDisk(const File& file, EarlyFlush& early);

// The new file that `early` was flushing is given up: a flush on its way is waited for and its
// outcome forgotten, so that the next file starts afresh.
void AbandonEarlyFlush(EarlyFlush& early);

// Moves `from` over `target`, both in `folder`, in one step; a link at `target` is replaced,
// not followed.
std::error_code ReplaceFile(const Folder& folder, const std::string& from,
                            const std::string& target);

// Holds the file `target`, which is about to be replaced, open without reading it: a file
// system that frees a replaced file's blocks while the rename waits (ext4 with discard) then
// frees them when `held` is closed. Only a hint; nothing is held where there is nothing to gain.
void HoldReplaced(const Folder& folder, const std::string& target, File& held);

// Only after a failure the user was told of: a stray new file cannot harm the target.
void RemoveQuietly(const Folder& folder, const std::string& name);

// Makes a rename in `folder` durable. The new content is in place whatever happens here, so a
// folder that cannot be flushed is no reason to report a failure.
void FlushFolder(const Folder& folder);

// Windows shows a name that starts with a dot, so there the new file beside the target is
// hidden and kept out of the search index while it waits (`pending`), and shown again just
// before it is moved into place, so that the target itself is never hidden. Linux has nothing
// to do: the dot hides it.
std::error_code MarkPending(const Folder& folder, const std::string& name, bool pending);

}  // namespace Module1::os
