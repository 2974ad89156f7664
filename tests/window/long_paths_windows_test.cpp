// Journals in folders deeper than MAX_PATH, which the file calls reach in their \\?\ form.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "conversion/path_forms_windows.hpp"
#include "conversion/win32_text.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"
#include "window/journal_drop.hpp"

namespace {

// Tests how paths around and beyond MAX_PATH reach Windows file calls, first as text and then on
// disk. The table test compares each path with what ToFileCallPath makes of it, and creates no
// files. The second test builds a real deep folder, writes a journal there, passes it through the
// drop check and the convert command, and reads both files back. DeepFolder adds the long prefix
// itself, so its setup and checks don't depend on the conversion being tested.
const std::string& kJournal = test::kSampleJournal;

// Takes its argument by value because ToFileCallPath rewrites the string in place. The check is an
// EXPECT since gtest's ASSERT macros can't be used in a function that returns a value.
std::wstring FileCallPath(std::wstring path) {
  EXPECT_TRUE(ToFileCallPath(path)) << ::GetLastError();
  return path;
}

TEST(LongPaths, PathsOfMaxPathAndLongerGoToTheFileCallsWholeAndInTheirLongForm) {
  const std::wstring half(120, L'h');
  // 3 + 120 + 1 + 120 + 1 + 14 = 259 characters: the longest that needs no long form.
  const std::wstring longest = L"C:\\" + half + L"\\" + half + L"\\" + std::wstring(14, L'j');
  ASSERT_EQ(longest.size(), static_cast<std::size_t>(MAX_PATH - 1));
  const std::wstring folder(130, L'f');
  // 3 + 130 + 1 + 130 + 1 + 11 = 276 characters, while each folder name stays below the 255 a
  // single name may have.
  const std::wstring deep = L"C:\\" + folder + L"\\" + folder + L"\\journal.txt";
  const struct {
    const char* name;
    std::wstring given;
    std::wstring taken;
  } rows[] = {
      {"short", L"C:\\journals\\journal.txt", L"C:\\journals\\journal.txt"},
      {"short and relative", L"TabDelimJournal.txt", L"TabDelimJournal.txt"},
      {"just short enough", longest, longest},
      {"one character longer", longest + L"j", L"\\\\?\\" + longest + L"j"},
      {"deep", deep, L"\\\\?\\" + deep},
      {"with slashes", L"C:/" + folder + L"/" + folder + L"/journal.txt", L"\\\\?\\" + deep},
      {"with dots", L"C:\\" + folder + L"\\.\\x\\..\\" + folder + L"\\journal.txt",
       L"\\\\?\\" + deep},
      {"on a share", L"\\\\server\\share\\" + folder + L"\\" + folder + L"\\journal.txt",
       L"\\\\?\\UNC\\server\\share\\" + folder + L"\\" + folder + L"\\journal.txt"},
      {"on a share, with slashes", L"//server/share/" + folder + L"/" + folder + L"/journal.txt",
       L"\\\\?\\UNC\\server\\share\\" + folder + L"\\" + folder + L"\\journal.txt"},
      {"already in the long form", L"\\\\?\\" + deep, L"\\\\?\\" + deep},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FileCallPath(row.given), row.taken) << row.name;
  }
}

// A folder chain deeper than MAX_PATH in a fresh folder, made and removed in the long form,
// which the tests' own helpers do not use.
class DeepFolder {
 public:
  DeepFolder() {
    std::wstring at = LR"(\\?\)" + base_.path().wstring();
    // Parents come first, as CreateDirectoryW makes one level at a time. Six levels of 49
    // characters add 294, which passes MAX_PATH however short the base is.
    for (int level = 0; level < 6; ++level) {
      at += L"\\" + std::wstring(48, static_cast<wchar_t>(L'a' + level));
      EXPECT_TRUE(::CreateDirectoryW(at.c_str(), nullptr)) << ::GetLastError();
    }
    // Drops the four characters of the prefix.
    path_ = at.substr(4);
  }
  // Runs before base_ is destroyed, and removes the base folder along with the chain.
  ~DeepFolder() { RemoveAll(LR"(\\?\)" + base_.path().wstring()); }

  // The folder's path, UTF-8, as the dialog would give it.
  std::string path() const { return Narrow(path_); }

  static void Write(const std::string& path, const std::string& bytes) {
    const HANDLE file = ::CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // On failure this leaves Write only; the calling test goes on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
  }

  static std::string Read(const std::string& path) {
    const HANDLE file = ::CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // An error number in parentheses, such as (2) for a missing file, shows up in the caller's
    // failed comparison.
    if (file == INVALID_HANDLE_VALUE) return "(" + std::to_string(::GetLastError()) + ")";
    // A single read fills this, so at most 65536 bytes come back.
    std::string bytes(1 << 16, '\0');
    DWORD read = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    ::CloseHandle(file);
    bytes.resize(read);
    return bytes;
  }

 private:
  // Only prefixes: the path must already be absolute, with backslashes and no dot parts.
  static std::wstring Long(const std::string& path) { return LR"(\\?\)" + Widen(path); }

  // What the folder holds, and the folder, all named in the long form.
  static void RemoveAll(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // In a do-while, continue still evaluates the condition, so the search moves on.
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveAll(folder + L"\\" + name);
        } else {
          EXPECT_TRUE(::DeleteFileW((folder + L"\\" + name).c_str())) << ::GetLastError();
        }
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    // RemoveDirectoryW needs an empty folder, hence contents first and the search handle closed.
    EXPECT_TRUE(::RemoveDirectoryW(folder.c_str())) << ::GetLastError();
  }

  test::TempDir base_;
  std::wstring path_;
};

TEST(LongPaths, AJournalInAFolderDeeperThanMaxPathIsTakenAndConverted) {
  const DeepFolder deep;
  const std::string journal = deep.path() + "\\journal.txt";
  ASSERT_GT(journal.size(), static_cast<std::size_t>(MAX_PATH));
  DeepFolder::Write(journal, kJournal);
  EXPECT_EQ(JournalOfDrop({journal}), journal);
  // A folder is refused with an empty string, even at this depth.
  EXPECT_EQ(JournalOfDrop({deep.path()}), "");
  test::ScriptedPlatform platform(journal);

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].prompt, kCompletedNotice);
  EXPECT_EQ(DeepFolder::Read(deep.path() + "\\TabDelimJournal.txt"),
            test::ReferenceConversion(kJournal));
  EXPECT_EQ(DeepFolder::Read(journal), kJournal);
}

}  // namespace
