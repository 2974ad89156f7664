#include "window/journal_drop.hpp"

std::string JournalOfDrop(const std::vector<std::string>& items) {
  if (items.size() != 1 || items.front().empty() || !IsRegularFile(items.front())) return {};
  return items.front();
}
