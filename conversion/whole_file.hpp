#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/ask_user.hpp"

namespace Module1 {

// A file's bytes, one char per byte, in page-aligned memory of its own: the kernel copies
// into such a buffer much faster than into an ordinary heap block.
class FileBuffer {
 public:
  FileBuffer() = default;
  FileBuffer(FileBuffer&& other) noexcept;
  FileBuffer& operator=(FileBuffer&& other) noexcept;
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  ~FileBuffer();

  // Makes room for `capacity` bytes; the buffer then holds that many (unset) bytes.
  static std::error_code Allocate(std::size_t capacity, FileBuffer& buffer);

  char* data() { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }
  // Keeps the first `size` bytes; the buffer never grows.
  void Shrink(std::size_t size);

  // A released buffer's memory is kept for the next one, since the passes read files of
  // nearly the same size one after another and fresh pages are slow to touch. This gives
  // that memory back.
  static void ReleaseSpare() noexcept;

 private:
  void Release() noexcept;
  void Unmap() noexcept;

  static FileBuffer spare_;

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

// Reads the whole file: open, then its length and all of its bytes, then close. Each of these
// steps is retried while the user answers Yes; nullopt once the user gives up.
std::optional<FileBuffer> ReadWholeFile(const std::string& path, const AskUser& ask);

// Replaces the file with `text`, so that it holds either its old bytes or all of the new ones:
// the text goes to a new file beside it, is flushed to disk and then renamed over `path`.
// A link at `path` is replaced, never followed. Retried like ReadWholeFile in two steps, the
// new file written whole (created, written, flushed, closed) and the rename; false once the
// user gives up, with `path` untouched and the new file removed.
bool WriteWholeFile(const std::string& path, std::string_view text, const AskUser& ask);

}  // namespace Module1
