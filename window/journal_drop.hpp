#pragma once

#include <string>
#include <vector>

// A drop on the window is taken as the dialog's choice when it brings exactly one item, a
// regular file as the file layer judges it, which `items` names as the file layer does (UTF-8);
// an item that is no local file, or that has no such name, is an empty text. The journal, or
// empty when it is refused.
std::string JournalOfDrop(const std::vector<std::string>& items);
