#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

// The few file-system calls the engine makes, one body per operating system. Paths are UTF-8
// (on Linux, the name's bytes as they are).
namespace Module1 {
class FileBuffer;
}

namespace Module1::os {

// Owns one open file of the operating system.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // Reached with the file still open only when a step has already failed and been reported.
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

// The error the last failing system call left.
std::error_code LastError();

std::error_code OpenForInput(const std::string& path, File& file);

// The open file's length and every byte of it. Only regular files are read: pipes and devices
// could block or never end.
std::error_code ReadAll(const File& file, FileBuffer& contents);

// A new, empty file in the folder of `target`, created exclusively; `created` is its path.
// It takes the permissions of an existing regular `target`.
std::error_code CreateBeside(const std::string& target, File& file, std::string& created);

// Writes all of `text` from the file's start, short writes and interruptions included.
std::error_code WriteAll(const File& file, std::string_view text);

std::error_code FlushToDisk(const File& file);

// Moves `from` over `target` in one step; a link at `target` is replaced, not followed.
std::error_code ReplaceFile(const std::string& from, const std::string& target);

// Only after a failure the user was told of: a stray new file cannot harm the target.
void RemoveQuietly(const std::string& path);

// Makes a rename in the folder of `path` durable. The new content is in place whatever
// happens here, so a folder that cannot be flushed is no reason to report a failure.
void FlushFolderOf(const std::string& path);

// Makes the folder of `path` the current directory; a bare name leaves it as it is.
std::error_code EnterFolderOf(const std::string& path);

// Page-aligned memory of its own for a file's bytes, and its release.
std::error_code MapMemory(std::size_t size, char*& memory);
void UnmapMemory(char* memory, std::size_t size) noexcept;

}  // namespace Module1::os
