#include "conversion/game_view_windows.hpp"

#include <windows.h>
// After windows.h, which they build on.
#include <knownfolders.h>
#include <shlobj.h>

#include "conversion/os_file.hpp"
#include "conversion/os_file_system.hpp"
#include "conversion/win32_text.hpp"

namespace Module1::os {
namespace {

bool SameName(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring_view WithoutTrailingSeparator(std::wstring_view path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
  return path;
}

// The folder of a full path inside a root, which has a backslash after its drive.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

DWORD AttributesOf(std::wstring path) {
  return ToFileCallPath(path) ? ::GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether this user may make files in `folder`, asked of the system by making a hidden one that
// goes when it is closed, also when the process is killed. Only access denied says no, as it is
// what Windows redirects for a game: any other failure is left for the conversion to report.
// Its name is one of the hidden names beside the output, as the lock file's is.
bool MayMakeFilesIn(const std::wstring& folder, const std::string& output_name) {
  std::wstring probe = folder + L"\\" + Widen(PendingPrefix(output_name) + "probe");
  if (!ToFileCallPath(probe)) return true;
  const HANDLE handle = ::CreateFileW(
      probe.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
      nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError() != ERROR_ACCESS_DENIED;
  File made;
  made.Adopt(reinterpret_cast<std::intptr_t>(handle));
  return true;
}

// The chosen file and its folder, as a drop or a dialog gave them.
GameView AsChosen(const std::string& chosen) { return {chosen, SplitPath(chosen).first, false}; }

bool InVirtualStore(std::wstring_view path, const ProtectedPlaces& places) {
  if (places.local_app_data.empty()) return false;
  const std::wstring store =
      std::wstring(WithoutTrailingSeparator(places.local_app_data)) + L"\\VirtualStore\\";
  return path.size() > store.size() && SameName(path.substr(0, store.size()), store);
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::wstring known;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) known = path;
  ::CoTaskMemFree(path);
  return known;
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

ProtectedPlaces PlacesOfThisUser() {
  ProtectedPlaces places;
  for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86,
                              FOLDERID_ProgramFilesX64, FOLDERID_Windows, FOLDERID_ProgramData}) {
    if (std::wstring root = KnownFolder(id); !root.empty()) places.roots.push_back(std::move(root));
  }
  places.local_app_data = KnownFolder(FOLDERID_LocalAppData);
  return places;
}

std::wstring VirtualStoreTwin(std::wstring_view path, const ProtectedPlaces& places) {
  // The VirtualStore has no drive in its names: only paths that start with one have a twin.
  if (places.local_app_data.empty() || path.size() < 3 || path[1] != L':' || path[2] != L'\\') {
    return {};
  }
  for (const std::wstring& named : places.roots) {
    const std::wstring_view root = WithoutTrailingSeparator(named);
    if (root.size() < 3 || path.size() <= root.size() + 1 || path[root.size()] != L'\\' ||
        !SameName(path.substr(0, root.size()), root)) {
      continue;
    }
    return std::wstring(WithoutTrailingSeparator(places.local_app_data)) + L"\\VirtualStore" +
           std::wstring(path.substr(2));
  }
  return {};
}

GameView GameViewOf(const std::string& chosen, const std::string& output_name,
                    const ProtectedPlaces& places) {
  std::wstring full;
  std::wstring name;
  if (!WidenExactly(chosen, full) || !WidenExactly(output_name, name) || !MakeFullPath(full)) {
    return AsChosen(chosen);
  }
  const std::wstring twin = VirtualStoreTwin(full, places);
  if (twin.empty()) {
    // A twin chosen as such, as the dialog shows the game's folder: the player takes it for
    // the game's folder, where a spreadsheet does not find the output.
    GameView view = AsChosen(chosen);
    view.elsewhere = InVirtualStore(full, places);
    return view;
  }
  // The game reads its twin first; it writes to the twin what it may not write in its folder,
  // and the file it has a twin of.
  const std::wstring folder = FolderOf(full);
  const std::wstring twin_folder = FolderOf(twin);
  const bool into_twin = IsFile(twin_folder + L"\\" + name) || !MayMakeFilesIn(folder, output_name);
  GameView view{chosen, "", into_twin};
  if ((IsFile(twin) && !NarrowExactly(twin, view.journal)) ||
      !NarrowExactly(into_twin ? twin_folder : folder, view.output_folder)) {
    return AsChosen(chosen);
  }
  return view;
}

GameView GameViewOf(const std::string& chosen, const std::string& output_name) {
  return GameViewOf(chosen, output_name, PlacesOfThisUser());
}

std::wstring TwinFolderShown(const std::wstring& folder) {
  std::wstring twin = VirtualStoreTwin(folder, PlacesOfThisUser());
  return !twin.empty() && IsFolder(twin) ? twin : std::wstring();
}

std::error_code MakeFolder(const std::string& folder) {
  std::wstring wide;
  if (!WidenExactly(folder, wide) || !ToFileCallPath(wide)) return LastError();
  // Down to the drive's root, "C:\" or "\\?\C:\".
  return MakeFolderWide(wide, wide.starts_with(LR"(\\?\)") ? 7 : 3);
}

std::string PathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

}  // namespace Module1::os
