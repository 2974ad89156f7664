#include <windows.h>
// windows.h names ReplaceFileW so; ours is the one declared in os_file.hpp.
#undef ReplaceFile

#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>
#include <utility>

#include "conversion/os_file.hpp"
#include "conversion/win32_text.hpp"

namespace Module1::os {
namespace {

// What keeps the new file beside the target out of Explorer's view and the search index until
// it takes the target's place.
constexpr DWORD kPendingMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// ReadFile and WriteFile take a 32-bit length; pieces of this size keep well inside it.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// The system's own description of an error, as UTF-8 on one line. libstdc++'s
// system_category() would give it in the ANSI code page instead.
class WindowsErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  std::string message(int value) const override {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(value), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, decltype(&::LocalFree)> owner(buffer, &::LocalFree);
    if (length == 0) return "Unknown error " + std::to_string(static_cast<DWORD>(value));

    std::string text = Narrow({buffer, length});
    // The texts end in CR LF, and a few run over several lines.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

const std::error_category& WindowsCategory() {
  static const WindowsErrorCategory category;
  return category;
}

// Pipes, consoles and devices are refused: reading them could block or never end. The number
// is the system's own for an invalid parameter; its text would not tell the user the cause.
std::error_code NotRegularFileError() {
  static const ExplainedErrors not_regular("Not a regular file");
  return {ERROR_INVALID_PARAMETER, not_regular};
}

// A file name must name the file exactly: invalid UTF-8 is an error, never a U+FFFD. A long
// one goes in the form that lets it past MAX_PATH.
std::error_code PathToWide(const std::string& path, std::wstring& wide) {
  return WidenExactly(path, wide) && ToFileCallPath(wide) ? std::error_code{} : LastError();
}

// Where the folder part of a path ends; npos for a bare name. Both separators count, and a
// drive's colon ("C:name").
std::size_t FolderEnd(const std::string& path) { return path.find_last_of("\\/:"); }

// The name the new files beside `target` begin with, and the folder part of `target` they go in.
std::string FolderPart(const std::string& target) {
  const std::size_t end = FolderEnd(target);
  return end == std::string::npos ? "" : target.substr(0, end + 1);
}

std::string PendingPrefix(const std::string& target) {
  const std::size_t end = FolderEnd(target);
  return "." + (end == std::string::npos ? target : target.substr(end + 1)) + ".";
}

// Whether `name` is one CreateBeside makes from `prefix`: the prefix and a number.
bool IsPendingName(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  name.remove_prefix(prefix.size());
  return name.find_first_not_of("0123456789") == std::string_view::npos;
}

HANDLE Handle(const File& file) { return reinterpret_cast<HANDLE>(file.handle()); }

// The offset of a positioned read or write, which a retried step restarts from.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// An antivirus scanner or the search indexer opens a file just written for a moment, and what
// it stands in the way of fails with one of these errors. Any other error is the user's to see.
bool MayBeABriefHold(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// Runs `attempt` (true when it succeeds, the cause left for GetLastError) again while it fails
// as a brief hold would, waiting longer each time and about a second in all; the last failure
// goes to the user as any other.
template <typename Attempt>
bool ThroughBriefHolds(const Attempt& attempt) {
  static constexpr DWORD kWaitsMs[] = {10, 20, 40, 80, 160, 320, 370};
  for (const DWORD wait : kWaitsMs) {
    if (attempt()) return true;
    if (!MayBeABriefHold(::GetLastError())) return false;
    ::Sleep(wait);
  }
  return attempt();
}

}  // namespace

std::error_code LastError() { return {static_cast<int>(::GetLastError()), WindowsCategory()}; }

// The handle is released even when CloseHandle reports an error.
std::error_code File::Close() {
  if (!is_open()) return {};
  HANDLE handle = reinterpret_cast<HANDLE>(std::exchange(handle_, kClosed));
  return ::CloseHandle(handle) ? std::error_code{} : LastError();
}

std::error_code OpenForInput(const std::string& path, File& file) {
  std::wstring wide;
  if (const std::error_code error = PathToWide(path, wide)) return error;
  // Shared for reading, writing and deleting, so that a game that holds the journal open does
  // not stop us, and so that we never stop the game. A folder is refused here by the system.
  HANDLE handle = INVALID_HANDLE_VALUE;
  const bool opened = ThroughBriefHolds([&] {
    handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (!opened) return LastError();
  file.Adopt(reinterpret_cast<std::intptr_t>(handle));
  return {};
}

namespace {

// The open file's length in bytes. Only regular files are read: pipes, consoles and devices
// could block or never end.
std::error_code LengthOf(const File& file, std::uint64_t& length) {
  const DWORD type = ::GetFileType(Handle(file));
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return LastError();
  if (type != FILE_TYPE_DISK) return NotRegularFileError();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Handle(file), &size)) return LastError();
  length = static_cast<std::uint64_t>(size.QuadPart);
  return {};
}

}  // namespace

std::error_code StateOf(const File& file, FileState& state) {
  if (const std::error_code error = LengthOf(file, state.length)) return error;
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &basic, sizeof basic)) {
    return LastError();
  }
  state.changed = {basic.ChangeTime.QuadPart, basic.LastWriteTime.QuadPart};
  return {};
}

// ERROR_RETRY, the system's number for an operation that may succeed if made again, which is the
// user's choice here; its own words would not tell the cause.
std::error_code ChangedWhileReadError() {
  static const ExplainedErrors changed("The journal changed while it was read");
  return {ERROR_RETRY, changed};
}

// Windows has no early flush of its own to keep: it writes behind by itself.
struct EarlyFlush::State {};

EarlyFlush::EarlyFlush() : state_(std::make_unique<State>()) {}

EarlyFlush::~EarlyFlush() = default;

// Windows refuses to shorten a file while a view of it is mapped (ERROR_USER_MAPPED_FILE), so
// no other program can take bytes away from under the view, and it needs no guard.
std::error_code MapAll(const File& file, View& view) {
  view.Release();
  std::uint64_t length = 0;
  if (const std::error_code error = LengthOf(file, length)) return error;
  if (length == 0) return {};  // an empty file cannot be mapped
  if (length > SIZE_MAX) return {ERROR_NOT_ENOUGH_MEMORY, WindowsCategory()};
  HANDLE mapping = ::CreateFileMappingW(Handle(file), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return LastError();
  void* mapped = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(length));
  const std::error_code error = mapped == nullptr ? LastError() : std::error_code{};
  // The view keeps the mapping, and with it the file, for as long as it lives.
  ::CloseHandle(mapping);
  if (error) return error;
  view.data_ = static_cast<const char*>(mapped);
  view.size_ = static_cast<std::size_t>(length);
  return {};
}

// A view of a file has no pages of its own to give back: what is read stays in the system's
// cache, shared with everyone.
void View::Drop(std::size_t, std::size_t) const {}

std::error_code View::Cut(const std::string&) const { return {}; }

void View::Release() noexcept {
  if (data_ != nullptr) ::UnmapViewOfFile(std::exchange(data_, nullptr));
  size_ = 0;
}

std::error_code ReadAt(const File& file, char* buffer, std::size_t size, std::uint64_t offset,
                       std::size_t& got) {
  OVERLAPPED position = At(offset);
  DWORD read = 0;
  got = 0;
  if (!::ReadFile(Handle(file), buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)), &read,
                  &position)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? std::error_code{} : LastError();
  }
  got = read;
  return {};
}

std::error_code CreateBeside(const std::string& target, File& file, std::string& created) {
  std::wstring wide_target;
  if (const std::error_code error = PathToWide(target, wide_target)) return error;
  // A file its owner made read-only is not replaced, as Windows itself would refuse to write it.
  const DWORD existing = ::GetFileAttributesW(wide_target.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0 &&
      (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
    return {ERROR_ACCESS_DENIED, WindowsCategory()};
  }
  // The new file gets the folder's inherited permissions, as any new file there would; Windows
  // has no mode bits to carry over from the target. Opened sharing nothing, it is ours while it
  // is open: RemoveStalePending cannot delete it.
  const std::string base = FolderPart(target) + PendingPrefix(target);
  auto seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32);
  for (int attempt = 0;; ++attempt) {
    std::string candidate = base + std::to_string(seed++ % 1000000000ULL);
    std::wstring wide;
    if (const std::error_code error = PathToWide(candidate, wide)) return error;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (ThroughBriefHolds([&] {
          handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, kPendingMarks,
                                 nullptr);
          return handle != INVALID_HANDLE_VALUE;
        })) {
      file.Adopt(reinterpret_cast<std::intptr_t>(handle));
      created = std::move(candidate);
      return {};
    }
    const DWORD error = ::GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      return {static_cast<int>(error), WindowsCategory()};
    }
  }
}

// A new file still open in a running conversion shares no delete access, so its delete fails
// here and it stays; the others go.
void RemoveStalePending(const std::string& target) {
  const std::string folder = FolderPart(target);
  const std::string prefix = PendingPrefix(target);
  std::wstring pattern;
  if (PathToWide(folder + prefix + "*", pattern)) return;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::unique_ptr<void, decltype(&::FindClose)> owner(search, &::FindClose);
  do {
    std::string name;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !NarrowExactly(found.cFileName, name) || !IsPendingName(name, prefix)) {
      continue;
    }
    std::wstring wide;
    if (!PathToWide(folder + name, wide)) ::DeleteFileW(wide.c_str());
  } while (::FindNextFileW(search, &found));
}

std::error_code FolderBusyError() {
  static const ExplainedErrors busy("Another conversion of this folder is running");
  return {ERROR_SHARING_VIOLATION, busy};
}

// A hidden file beside the target, opened sharing nothing and deleted by the system when the
// handle closes, also when the process ends: nothing is left behind in the folder.
std::error_code LockFolderOf(const std::string& target, File& lock) {
  std::wstring wide;
  if (const std::error_code error =
          PathToWide(FolderPart(target) + PendingPrefix(target) + "lock", wide)) {
    return error;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  const bool opened = ThroughBriefHolds([&] {
    handle = ::CreateFileW(wide.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (!opened) {
    return ::GetLastError() == ERROR_SHARING_VIOLATION ? FolderBusyError() : LastError();
  }
  lock.Adopt(reinterpret_cast<std::intptr_t>(handle));
  return {};
}

std::error_code WriteAt(const File& file, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    OVERLAPPED position = At(offset);
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    if (!::WriteFile(Handle(file), bytes.data(), piece, &put, &position)) return LastError();
    bytes.remove_prefix(put);
    offset += put;
  }
  return {};
}

// Windows writes behind on its own; the flush at the end waits for the rest.
void StartWriteback(const File&, EarlyFlush&, std::uint64_t, std::uint64_t) {}

void AbandonEarlyFlush(EarlyFlush&) {}

std::error_code FlushToDisk(const File& file, EarlyFlush&) {
  return ::FlushFileBuffers(Handle(file)) ? std::error_code{} : LastError();
}

std::error_code ReplaceFile(const std::string& from, const std::string& target) {
  std::wstring wide_from;
  std::wstring wide_target;
  if (const std::error_code error = PathToWide(from, wide_from)) return error;
  if (const std::error_code error = PathToWide(target, wide_target)) return error;
  // A link at the target is replaced like a file, never followed. ReplaceFileW would keep the
  // target's attributes, but leaves stray files behind when it fails part of the way.
  return ThroughBriefHolds([&] {
    return ::MoveFileExW(wide_from.c_str(), wide_target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  })
             ? std::error_code{}
             : LastError();
}

// A file held open here would have to share delete access for the move over it to succeed, and
// no wait for a replaced file's space has been seen on Windows: nothing is held.
void HoldReplaced(const std::string&, File&) {}

void RemoveQuietly(const std::string& path) {
  std::wstring wide;
  if (const std::error_code error = PathToWide(path, wide); !error) ::DeleteFileW(wide.c_str());
}

// Windows cannot flush a folder's entries from a program short of flushing the whole volume,
// which needs an administrator; MOVEFILE_WRITE_THROUGH has already waited for the move.
void FlushFolderOf(const std::string&) {}

std::error_code EnterFolderOf(const std::string& path) {
  const std::size_t end = FolderEnd(path);
  if (end == std::string::npos) return {};
  // A root ("C:\", "\") and a drive ("C:") keep their last character; other folders drop it.
  const bool root = end == 0 || path[end] == ':' || path[end - 1] == ':';
  std::wstring wide;
  if (const std::error_code error = PathToWide(path.substr(0, root ? end + 1 : end), wide)) {
    return error;
  }
  return ::SetCurrentDirectoryW(wide.c_str()) ? std::error_code{} : LastError();
}

std::error_code MarkPending(const std::string& path, bool pending) {
  std::wstring wide;
  if (const std::error_code error = PathToWide(path, wide)) return error;
  // Opened for its attributes alone, which no other program's sharing stands in the way of.
  File file;
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file.Adopt(reinterpret_cast<std::intptr_t>(handle));
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return LastError();
  }
  DWORD attributes =
      pending ? basic.FileAttributes | kPendingMarks : basic.FileAttributes & ~kPendingMarks;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  // Times of zero are left as they are.
  FILE_BASIC_INFO changed{};
  changed.FileAttributes = attributes;
  if (!::SetFileInformationByHandle(handle, FileBasicInfo, &changed, sizeof changed)) {
    return LastError();
  }
  return file.Close();
}

}  // namespace Module1::os
