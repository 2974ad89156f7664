/*
 * Accepts a lone item, testing the count first because front() needs an element.
 */
#include "window/journal_drop.hpp"

#include "conversion/os_file.hpp"

std::string JournalOfDrop(const std::vector<std::string>& items) {
  if (items.size() != 1 || items.front().empty() || !Module1::os::IsRegularFile(items.front())) {
    return {};
  }
  return items.front();
}
