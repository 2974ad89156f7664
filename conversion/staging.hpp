#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

#include "conversion/os_file.hpp"

namespace Module1 {

// Gathers a new file's bytes in a small buffer and writes it at its offset whenever it is full:
// pieces of this size go into the page cache several times faster than pieces of a MiB and
// more, and copying short spans into one buffer beats handing each to the system.
class Staging {
 public:
  Staging(const os::File& file, os::EarlyFlush& early);

  // Inline for the common case, a short span that fits: it runs for every match.
  std::error_code Put(std::string_view bytes) {
    if (bytes.size() > kCapacity - used_) return PutAndWrite(bytes);
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {};
  }

  // Hands what is gathered to the file; FlushToDisk, not this, puts it on the disk.
  std::error_code Flush();

  static constexpr std::size_t kCapacity = std::size_t{256} << 10;

 private:
  std::error_code PutAndWrite(std::string_view bytes);

  const os::File& file_;
  os::EarlyFlush& early_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t hinted_ = 0;
};

}  // namespace Module1
