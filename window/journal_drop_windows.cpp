/*
 * Widens the path, then judges it by attributes.
 */
#include <windows.h>

#include "conversion/win32_text.hpp"
#include "window/journal_drop.hpp"

bool IsRegularFile(const std::string& path) {
  std::wstring wide;
  if (!WidenExactly(path, wide) || !ToFileCallPath(wide)) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  // Directories and devices are refused; other attributes, such as read-only, pass.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}
