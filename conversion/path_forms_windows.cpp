#include "conversion/path_forms_windows.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// A name in the form the file system takes as it is: \\?\ or \\.\ before it.
bool IsVerbatim(std::wstring_view path) {
  return path.starts_with(LR"(\\?\)") || path.starts_with(LR"(\\.\)");
}

}  // namespace

bool MakeFullPath(std::wstring& path) {
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return false;
  full.resize(length);
  path = std::move(full);
  return true;
}

bool ToFileCallPath(std::wstring& path) {
  if (IsVerbatim(path)) return true;
  // A relative name is as long as the current directory makes it.
  std::wstring full = path;
  if (!MakeFullPath(full)) return false;
  if (full.size() < MAX_PATH) return true;
  // GetFullPathNameW has resolved "." and "..", and made every separator a backslash, which the
  // \\?\ form would otherwise take as they are. A current directory in that form already
  // gives it to the names in it.
  if (IsVerbatim(full)) {
    path = std::move(full);
  } else if (full.starts_with(LR"(\\)")) {
    path = LR"(\\?\UNC\)" + full.substr(2);
  } else {
    path = LR"(\\?\)" + full;
  }
  return true;
}

bool FinalPathOf(HANDLE handle, std::wstring& path) {
  std::wstring resolved(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, resolved.data(), static_cast<DWORD>(resolved.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length > 0 && length < resolved.size()) {
      resolved.resize(length);
      break;
    }
    // Too small: Windows answers the length needed, Wine "more data"; no path is longer than
    // the longest the file calls take.
    constexpr std::size_t kLongest = 32768;
    const bool too_small = length > 0 || ::GetLastError() == ERROR_MORE_DATA;
    if (!too_small || resolved.size() >= kLongest) return false;
    resolved.resize(std::max<std::size_t>(length, kLongest));
  }
  if (resolved.starts_with(LR"(\\?\UNC\)")) {
    path = LR"(\\)" + resolved.substr(8);
  } else if (resolved.starts_with(LR"(\\?\)") && resolved.size() >= 6 && resolved[5] == L':') {
    path = resolved.substr(4);
  } else {
    path = std::move(resolved);
  }
  return true;
}
