/*
 * Counts open descriptors through /proc/self/fd, the listing's own included, and makes two sample
 * errors by setting errno immediately before LastError, with no call between to change it.
 */
#include <cerrno>
#include <filesystem>
#include <iterator>

#include "conversion/os_file.hpp"
#include "tests/support/test_support.hpp"

namespace test {

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator{}));
}

std::error_code MissingFileError() {
  errno = ENOENT;
  return Module1::os::LastError();
}

std::error_code FolderAsFileError() {
  errno = EISDIR;
  return Module1::os::LastError();
}

}  // namespace test
