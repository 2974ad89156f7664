#pragma once

#include <sys/stat.h>

#include <string>

namespace test {

// The entry itself, not what a link at it points to.
inline struct stat Status(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

}  // namespace test
