#include "conversion/win32_text.hpp"

#include <windows.h>

#include <utility>

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

bool WidenExactly(std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int size =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (size == 0) return false;
  wide.resize(static_cast<std::size_t>(size));
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(),
                               size) != 0;
}

bool NarrowExactly(std::wstring_view text, std::string& narrow) {
  narrow.clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                         nullptr, 0, nullptr, nullptr);
  if (size == 0) return false;
  narrow.resize(static_cast<std::size_t>(size));
  return ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, narrow.data(),
                               size, nullptr, nullptr) != 0;
}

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
