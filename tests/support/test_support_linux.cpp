/*
 * Supplies the Linux bodies for the shared test header: errno numbers with their message texts,
 * and a descriptor count that includes the one opened for the listing.
 */
#include <filesystem>
#include <iterator>

#include "tests/support/test_support.hpp"

namespace test {

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator{}));
}

const SystemWords kMissingFile{2, "No such file or directory"};
const SystemWords kFolderAsFile{21, "Is a directory"};
const SystemWords kAccessDenied{13, "Permission denied"};

}  // namespace test
