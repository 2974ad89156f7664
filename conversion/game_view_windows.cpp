#include "conversion/game_view_windows.hpp"

#include <windows.h>
// After windows.h, which they build on.
#include <knownfolders.h>
#include <shlobj.h>

#include "conversion/os_file.hpp"
#include "conversion/os_file_system.hpp"
#include "conversion/path_forms_windows.hpp"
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
// Its name is one of the hidden names beside the output, as the lock file's is. Two conversions
// may probe a folder at once, and the second then finds the first's probe there: "already
// exists" says "may write", as it must, since only a user who may write made it.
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

// The user's VirtualStore, which holds the twins; empty when the system cannot name it.
std::wstring VirtualStoreOf(const ProtectedPlaces& places) {
  if (places.local_app_data.empty()) return {};
  return std::wstring(WithoutTrailingSeparator(places.local_app_data)) + L"\\VirtualStore";
}

bool InVirtualStore(std::wstring_view path, const ProtectedPlaces& places) {
  const std::wstring store = VirtualStoreOf(places);
  return !store.empty() && path.size() > store.size() + 1 && path[store.size()] == L'\\' &&
         SameName(path.substr(0, store.size()), store);
}

// The final path of the folder `path`, without a separator at its end; empty where it cannot
// be opened.
std::wstring FinalPathOfFolder(const std::wstring& path) {
  std::string narrow;
  Folder folder;
  std::wstring resolved;
  if (!NarrowExactly(path, narrow) || OpenFolder(narrow, folder) ||
      !FinalPathOf(reinterpret_cast<HANDLE>(folder.handle().handle()), resolved)) {
    return {};
  }
  return std::wstring(WithoutTrailingSeparator(resolved));
}

// The chosen journal's full path as the file system resolves it, whatever spelling of its folder
// was chosen: the open folder's final path, and the journal's own long name where it is there
// (a journal only in the twin keeps the name it was chosen by).
bool ResolvedPath(const std::string& chosen, std::wstring& full) {
  const auto [folder_name, file_name] = SplitPath(chosen);
  std::wstring name;
  if (!WidenExactly(folder_name, full) || !WidenExactly(file_name, name)) return false;
  full = FinalPathOfFolder(full);
  if (full.empty()) return false;
  full += L"\\";
  const std::size_t name_at = full.size();
  full += name;
  std::wstring call = full;
  if (!ToFileCallPath(call)) return true;
  std::wstring long_path(call.size() + MAX_PATH, L'\0');
  const DWORD length =
      ::GetLongPathNameW(call.c_str(), long_path.data(), static_cast<DWORD>(long_path.size()));
  if (length > 0 && length < long_path.size()) {
    long_path.resize(length);
    full.replace(name_at, std::wstring::npos, long_path.substr(long_path.find_last_of(L"\\/") + 1));
  }
  return true;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::wstring known;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) known = path;
  ::CoTaskMemFree(path);
  return known;
}

// A final path with the protected place it lies in named as the system names that place. Wine
// gives a folder the drive letter that reaches it by the longest way (a drive made for Program
// Files itself, as subst makes one), so a place on another drive than the path's is found by
// its own final path; on the path's drive, its name is already the final one.
std::wstring UnderTheirOwnNames(const std::wstring& path, const ProtectedPlaces& places) {
  for (const std::wstring& named : places.roots) {
    if (path.size() >= 2 && named.size() >= 2 && SameName(path.substr(0, 2), named.substr(0, 2))) {
      continue;
    }
    const std::wstring resolved = FinalPathOfFolder(named);
    if (resolved.empty() || path.size() <= resolved.size() + 1 || path[resolved.size()] != L'\\' ||
        !SameName(path.substr(0, resolved.size()), resolved)) {
      continue;
    }
    return std::wstring(WithoutTrailingSeparator(named)) + path.substr(resolved.size());
  }
  return path;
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
  const std::wstring store = VirtualStoreOf(places);
  if (store.empty() || path.size() < 3 || path[1] != L':' || path[2] != L'\\') return {};
  for (const std::wstring& named : places.roots) {
    const std::wstring_view root = WithoutTrailingSeparator(named);
    if (root.size() < 3 || path.size() <= root.size() + 1 || path[root.size()] != L'\\' ||
        !SameName(path.substr(0, root.size()), root)) {
      continue;
    }
    return store + std::wstring(path.substr(2));
  }
  return {};
}

GameView GameViewOf(const std::string& chosen, const std::string& output_name,
                    const ProtectedPlaces& places) {
  std::wstring full;
  std::wstring name;
  GameView view = AsChosen(chosen);
  if (!WidenExactly(output_name, name) || !ResolvedPath(chosen, full)) return view;
  full = UnderTheirOwnNames(full, places);
  const std::wstring twin = VirtualStoreTwin(full, places);
  if (twin.empty()) {
    // A twin chosen as such, as the dialog shows the game's folder: the player takes it for
    // the game's folder, where a spreadsheet does not find the output.
    view.elsewhere = InVirtualStore(full, places);
    return view;
  }
  // The game reads its twin first; it writes to the twin what it may not write in its folder,
  // and the file it has a twin of.
  const std::wstring twin_folder = FolderOf(twin);
  view.elsewhere =
      IsFile(twin_folder + L"\\" + name) || !MayMakeFilesIn(FolderOf(full), output_name);
  if ((IsFile(twin) && !NarrowExactly(twin, view.journal)) ||
      (view.elsewhere && !NarrowExactly(twin_folder, view.output_folder))) {
    return AsChosen(chosen);
  }
  return view;
}

GameView GameViewOf(const std::string& chosen, const std::string& output_name) {
  return GameViewOf(chosen, output_name, PlacesOfThisUser());
}

std::wstring TwinFolderShown(const std::wstring& folder) {
  const ProtectedPlaces places = PlacesOfThisUser();
  const std::wstring resolved = FinalPathOfFolder(folder);
  std::wstring twin =
      VirtualStoreTwin(resolved.empty() ? folder : UnderTheirOwnNames(resolved, places), places);
  return !twin.empty() && IsFolder(twin) ? twin : std::wstring();
}

}  // namespace Module1::os
