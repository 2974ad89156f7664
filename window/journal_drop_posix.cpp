/*
 * Asks stat, so a symbolic link counts as its target.
 */
#include <sys/stat.h>

#include "window/journal_drop.hpp"

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
