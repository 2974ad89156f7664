#include <windows.h>

#include "conversion/os_file.hpp"
#include "conversion/path_forms_windows.hpp"
#include "conversion/paths.hpp"
#include "conversion/win32_text.hpp"

namespace Module1::os {
namespace {

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::error_code MakeFolderWide(const std::wstring& folder, std::size_t root) {
  if (IsFolder(folder)) return {};
  const std::size_t end = folder.find_last_of(L"\\/");
  if (end != std::wstring::npos && end >= root) {
    if (const std::error_code error = MakeFolderWide(folder.substr(0, end), root)) return error;
  }
  if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) {
    return {};
  }
  return LastError();
}

}  // namespace

std::string PathIn(const std::string& folder, const std::string& name) {
  const bool separated = folder.ends_with('\\') || folder.ends_with('/') || folder.ends_with(':');
  return separated ? folder + name : folder + "\\" + name;
}

std::error_code MakeFolder(const std::string& folder) {
  std::wstring wide;
  if (!WidenExactly(folder, wide) || !ToFileCallPath(wide)) return LastError();
  // Down to the drive's root, "C:\" or "\\?\C:\".
  return MakeFolderWide(wide, wide.starts_with(LR"(\\?\)") ? 7 : 3);
}

}  // namespace Module1::os
