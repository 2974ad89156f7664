#include <windows.h>
// windows.h names ReplaceFileW so; ours is the one declared in os_file.hpp.
#undef ReplaceFile

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "conversion/os_file.hpp"
#include "conversion/os_file_system.hpp"
#include "conversion/path_forms_windows.hpp"
#include "conversion/paths.hpp"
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

// A file name must name the file exactly: invalid UTF-8 is an error, never a U+FFFD. A long
// one goes in the form that lets it past MAX_PATH.
std::error_code PathToWide(const std::string& path, std::wstring& wide) {
  return WidenExactly(path, wide) && ToFileCallPath(wide) ? std::error_code{} : LastError();
}

HANDLE Handle(const File& file) { return reinterpret_cast<HANDLE>(file.handle()); }

// The name `name` in `folder`, in full: in the folder wherever it is now, as on Linux. Where
// the system gives no final path (Wine past MAX_PATH, file systems that cannot name one), the
// folder is named as it was opened.
std::error_code FullPathIn(const Folder& folder, const std::string& name, std::string& path) {
  std::wstring resolved;
  std::string narrow;
  if (!FinalPathOf(Handle(folder.handle()), resolved)) {
    narrow = folder.path();
  } else if (!NarrowExactly(resolved, narrow)) {
    return LastError();
  }
  path = PathIn(narrow, name);
  return {};
}

std::error_code WidePathIn(const Folder& folder, const std::string& name, std::wstring& wide) {
  std::string path;
  if (const std::error_code error = FullPathIn(folder, name, path)) return error;
  return PathToWide(path, wide);
}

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
// as a brief hold would; the last failure goes to the user as any other.
bool ThroughBriefHolds(const std::function<bool()>& attempt) {
  return TryWithWaits(attempt, [] { return MayBeABriefHold(::GetLastError()); });
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return {
      {information.dwVolumeSerialNumber,
       (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow}};
}

// Opens the existing file `wide` for `access`, shared for reading, writing and deleting, so that
// a game that holds it open does not stop us, and so that we never stop the game; false with the
// cause left for GetLastError.
bool OpenSharingAll(const std::wstring& wide, DWORD access, DWORD flags, File& file) {
  HANDLE handle =
      ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  file.Adopt(reinterpret_cast<std::intptr_t>(handle));
  return true;
}

// A folder is refused here by the system.
std::error_code OpenWide(const std::wstring& wide, File& file) {
  return ThroughBriefHolds(
             [&] { return OpenSharingAll(wide, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN, file); })
             ? std::error_code{}
             : LastError();
}

}  // namespace

std::error_code LastError() { return {static_cast<int>(::GetLastError()), WindowsCategory()}; }

// The handle is released even when CloseHandle reports an error.
std::error_code File::Close() {
  if (!is_open()) return {};
  HANDLE handle = reinterpret_cast<HANDLE>(std::exchange(handle_, kClosed));
  return ::CloseHandle(handle) ? std::error_code{} : LastError();
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  // Both separators count, and a drive's colon ("C:name").
  const std::size_t end = path.find_last_of("\\/:");
  if (end == std::string::npos) return {".", path};
  // A root ("C:\", "\") and a drive ("C:") keep their last character; other folders drop it.
  const bool root = end == 0 || path[end] == ':' || path[end - 1] == ':';
  return {path.substr(0, root ? end + 1 : end), path.substr(end + 1)};
}

// Shared with every other program, so that none is stopped by it: the player may even rename
// the folder meanwhile, and the conversion follows it.
std::error_code OpenFolder(const std::string& path, Folder& folder) {
  std::wstring wide;
  if (const std::error_code error = PathToWide(path, wide)) return error;
  File handle;
  if (!OpenSharingAll(wide, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS, handle)) {
    return LastError();
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(Handle(handle), &information)) return LastError();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {ERROR_DIRECTORY, WindowsCategory()};
  }
  folder.handle_ = std::move(handle);
  folder.path_ = path;
  return {};
}

FileIdentity IdentityOf(const std::string& path) {
  std::wstring wide;
  if (PathToWide(path, wide)) return {};
  File file;
  if (!OpenSharingAll(wide, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS, file)) return {};
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileInformationByHandle(Handle(file), &information) ? IdentityOf(information)
                                                                  : FileIdentity{};
}

std::error_code OpenForInput(const std::string& path, File& file) {
  std::wstring wide;
  if (const std::error_code error = PathToWide(path, wide)) return error;
  return OpenWide(wide, file);
}

std::error_code OpenForInput(const Folder& folder, const std::string& name, File& file) {
  std::wstring wide;
  if (const std::error_code error = WidePathIn(folder, name, wide)) return error;
  return OpenWide(wide, file);
}

namespace {

// Only regular files are read: pipes, consoles and devices could block or never end.
std::error_code RegularKind(const File& file) {
  const DWORD type = ::GetFileType(Handle(file));
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return LastError();
  return type == FILE_TYPE_DISK ? std::error_code{} : NotRegularFileError();
}

// The open file's length in bytes, when it is a regular file.
std::error_code LengthOf(const File& file, std::uint64_t& length) {
  if (const std::error_code error = RegularKind(file)) return error;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Handle(file), &size)) return LastError();
  length = static_cast<std::uint64_t>(size.QuadPart);
  return {};
}

}  // namespace

// Opened for its attributes alone, without waiting: a folder is refused by the system.
bool IsRegularFile(const std::string& path) {
  std::wstring wide;
  if (PathToWide(path, wide)) return false;
  File file;
  return OpenSharingAll(wide, FILE_READ_ATTRIBUTES, 0, file) && !RegularKind(file);
}

namespace {

// A FILETIME, in 100 ns since 1601, as nanoseconds since 1970.
std::int64_t NanosecondsSince1970(std::int64_t filetime) {
  constexpr std::int64_t k1601To1970 = 116444736000000000;
  return (filetime - k1601To1970) * 100;
}

}  // namespace

std::error_code StateOf(const File& file, FileState& state) {
  if (const std::error_code error = LengthOf(file, state.length)) return error;
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &basic, sizeof basic)) {
    return LastError();
  }
  state.changed = {basic.ChangeTime.QuadPart, basic.LastWriteTime.QuadPart};
  state.written = NanosecondsSince1970(basic.LastWriteTime.QuadPart);
  return {};
}

// ERROR_RETRY, the system's number for an operation that may succeed if made again (which is
// the user's choice here), ERROR_HANDLE_EOF for a read at the end of a file, the sharing
// violation that the lock file's open meets, and an invalid parameter for a file that is not a
// regular one: the system's own words would not tell the cause.
const ExplainedNumbers kExplainedNumbers = {ERROR_RETRY, ERROR_HANDLE_EOF, ERROR_SHARING_VIOLATION,
                                            ERROR_INVALID_PARAMETER};

// Windows has no early flush of its own to keep: it writes behind by itself.
struct EarlyFlush::State {};

EarlyFlush::EarlyFlush() : state_(std::make_unique<State>()) {}

EarlyFlush::~EarlyFlush() = default;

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

std::error_code KindOf(const Folder& folder, const std::string& name, TargetKind& kind) {
  std::wstring wide;
  if (const std::error_code error = WidePathIn(folder, name, wide)) return error;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? std::error_code{}
               : std::error_code{static_cast<int>(error), WindowsCategory()};
  }
  kind.regular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                FILE_ATTRIBUTE_DEVICE)) == 0;
  kind.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return {};
}

// Opened sharing nothing, the new file is ours while it is open: RemoveStalePending cannot open
// it to delete it. It gets the folder's inherited permissions, as any new file there would.
std::error_code CreateExclusively(const Folder& folder, const std::string& name, File& file,
                                  bool& taken) {
  std::wstring wide;
  if (const std::error_code error = WidePathIn(folder, name, wide)) return error;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (!ThroughBriefHolds([&] {
        handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               kPendingMarks, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      })) {
    const DWORD error = ::GetLastError();
    taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return {static_cast<int>(error), WindowsCategory()};
  }
  file.Adopt(reinterpret_cast<std::intptr_t>(handle));
  return {};
}

// Windows has no mode bits to carry over from the target.
std::error_code CarryOver(const File&, const TargetKind&) { return {}; }

std::error_code AccessDeniedError() { return {ERROR_ACCESS_DENIED, WindowsCategory()}; }

std::uint64_t ProcessNumber() { return ::GetCurrentProcessId(); }

std::vector<std::string> NamesIn(const Folder& folder) {
  std::vector<std::string> names;
  std::wstring pattern;
  if (WidePathIn(folder, "*", pattern)) return names;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  const std::unique_ptr<void, decltype(&::FindClose)> owner(search, &::FindClose);
  do {
    std::string name;
    if (NarrowExactly(found.cFileName, name)) names.push_back(std::move(name));
  } while (::FindNextFileW(search, &found));
  return names;
}

// A new file still open in a running conversion shares nothing, so it cannot be opened here and
// stays.
bool HoldLeftover(const Folder& folder, const std::string& name, HeldLeftover& held) {
  std::wstring wide;
  if (WidePathIn(folder, name, wide)) return false;
  if (!OpenSharingAll(wide, DELETE | FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT,
                      held.file)) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(Handle(held.file), &information)) return false;
  held.identity = IdentityOf(information);
  held.regular = (information.dwFileAttributes &
                  (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  return true;
}

// The file is deleted through the handle it was judged by, so that a name that meanwhile names
// another file loses nothing.
void RemoveHeldLeftover(const Folder&, const std::string&, const HeldLeftover& held) {
  // A file made read-only cannot be deleted; a leftover made from a read-only output never is.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  ::SetFileInformationByHandle(Handle(held.file), FileDispositionInfo, &disposition,
                               sizeof disposition);
}

namespace {

// Where the lock's byte lies: far past anything a file holds, so that no read or write of a file
// that bears the lock file's name ever meets it.
constexpr std::uint64_t kLockedByte = std::uint64_t{1} << 62;

// Opens the lock file, made here (it then goes with its last handle, also when the process is
// killed) or, when a file of that name is there, as it is; shared with every other program,
// so that the game and the copy open any file of that name as ever. Then takes the lock's byte,
// which a second conversion's handle cannot take while this one holds it. False with the cause
// left for GetLastError, and `made_here` says which open failed.
bool TakeLockFile(const std::wstring& wide, File& lock, bool& made_here) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  made_here = true;
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | DELETE, kShareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) {
    made_here = false;
    handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  File held;
  held.Adopt(reinterpret_cast<std::intptr_t>(handle));
  OVERLAPPED at = At(kLockedByte);
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return false;
  }
  lock = std::move(held);
  return true;
}

}  // namespace

// The lock is a byte of a hidden file beside the target. A file of that name that is already
// there is locked as it is and never removed: it may be the player's, even the journal, and
// nothing tells it from a lock file that a power cut left.
std::error_code LockFolder(const Folder& folder, const std::string& target, File& lock,
                           std::string& locked) {
  std::string lock_path;
  if (const std::error_code error = FullPathIn(folder, PendingPrefix(target) + "lock", lock_path)) {
    return error;
  }
  std::wstring wide;
  if (const std::error_code error = PathToWide(lock_path, wide)) return error;
  bool made_here = true;
  DWORD error = NO_ERROR;
  const bool taken = TryWithWaits(
      [&] {
        if (TakeLockFile(wide, lock, made_here)) return true;
        error = ::GetLastError();
        return false;
      },
      // Gone between the two opens, or going: the lock file a conversion let go of just then.
      [&] { return MayBeABriefHold(error) || error == ERROR_FILE_NOT_FOUND; });
  if (taken) return {};
  // The player knows the folder, not the hidden file, unless that file stands in the way.
  locked = made_here ? folder.path() : lock_path;
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) return FolderBusyError();
  if (error != ERROR_ACCESS_DENIED) return {static_cast<int>(error), WindowsCategory()};
  // Windows answers "access denied" for a folder of that name, which would not tell the cause.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    locked = lock_path;
    static const ExplainedErrors folder_in_the_way(
        "A folder has the name of the lock file; rename or remove that folder");
    return {ERROR_ACCESS_DENIED, folder_in_the_way};
  }
  if (made_here) {
    static const ExplainedErrors may_not_write("This user may not make files in this folder");
    return {ERROR_ACCESS_DENIED, may_not_write};
  }
  return {static_cast<int>(error), WindowsCategory()};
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

std::error_code ReplaceFile(const Folder& folder, const std::string& from,
                            const std::string& target) {
  std::wstring wide_from;
  std::wstring wide_target;
  if (const std::error_code error = WidePathIn(folder, from, wide_from)) return error;
  if (const std::error_code error = WidePathIn(folder, target, wide_target)) return error;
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
void HoldReplaced(const Folder&, const std::string&, File&) {}

void RemoveQuietly(const Folder& folder, const std::string& name) {
  std::wstring wide;
  if (const std::error_code error = WidePathIn(folder, name, wide); !error) {
    ::DeleteFileW(wide.c_str());
  }
}

// Windows cannot flush a folder's entries from a program short of flushing the whole volume,
// which needs an administrator; MOVEFILE_WRITE_THROUGH has already waited for the move.
void FlushFolder(const Folder&) {}

std::error_code MarkPending(const Folder& folder, const std::string& name, bool pending) {
  std::wstring wide;
  if (const std::error_code error = WidePathIn(folder, name, wide)) return error;
  // Opened for its attributes alone, which no other program's sharing stands in the way of.
  File file;
  if (!OpenSharingAll(wide, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, file)) {
    return LastError();
  }
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &basic, sizeof basic)) {
    return LastError();
  }
  DWORD attributes =
      pending ? basic.FileAttributes | kPendingMarks : basic.FileAttributes & ~kPendingMarks;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  // Times of zero are left as they are.
  FILE_BASIC_INFO changed{};
  changed.FileAttributes = attributes;
  if (!::SetFileInformationByHandle(Handle(file), FileBasicInfo, &changed, sizeof changed)) {
    return LastError();
  }
  return file.Close();
}

// The clock the file system stamps a write with.
std::int64_t FileClockNow() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return NanosecondsSince1970(static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime));
}

}  // namespace Module1::os
