/*
 * Fills a fixed buffer and writes it out in file order; a last Flush must follow the final Put, or
 * the tail stays in memory.
 */
#include "conversion/staging.hpp"

namespace Module1 {
namespace {

// Writing to disk starts behind every span of this size.
constexpr std::uint64_t kStartWritingEvery = std::uint64_t{2} << 20;

}  // namespace

Staging::Staging(const os::File& file, os::EarlyFlush& early)
    : file_(file), early_(early), buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)) {}

std::error_code Staging::PutAndWrite(std::string_view bytes) {
  // With 200 KiB gathered, a 400 KiB span writes two full buffers and leaves 88 KiB, which Put
  // then takes without coming back here.
  while (bytes.size() > kCapacity - used_) {
    const std::size_t room = kCapacity - used_;
    std::memcpy(buffer_.get() + used_, bytes.data(), room);
    used_ = kCapacity;
    bytes.remove_prefix(room);
    if (const std::error_code error = Flush()) return error;
  }
  return Put(bytes);
}

std::error_code Staging::Flush() {
  if (const std::error_code error = os::WriteAt(file_, {buffer_.get(), used_}, written_)) {
    return error;
  }
  // Moved only after success: a failed write keeps the bytes and their offset.
  written_ += used_;
  used_ = 0;
  if (written_ - hinted_ >= kStartWritingEvery) {
    os::StartWriteback(file_, early_, hinted_, written_ - hinted_);
    hinted_ = written_;
  }
  return {};
}

}  // namespace Module1
