// Faults a Windows user meets, caused for real: a journal or an output that another program
// holds open, a missing journal, a folder chosen as the journal, names in no code page.
#include <gtest/gtest.h>
#include <windows.h>

#include "conversion/os_file.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/test_support_windows.hpp"
#include "window/convert_command.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;

// Another program's handle on a file, opened with the sharing that program allows.
class OtherProgramsHandle {
 public:
  OtherProgramsHandle(const std::string& path, DWORD access, DWORD sharing)
      : handle_(::CreateFileW(test::PathOf(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  OtherProgramsHandle(const OtherProgramsHandle&) = delete;
  OtherProgramsHandle& operator=(const OtherProgramsHandle&) = delete;
  ~OtherProgramsHandle() { Close(); }

  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (is_open()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

class RealFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::current_path(start.path());
    test::WriteFile(journal, kJournal);
  }

  test::TempDir start;
  test::TempDir folder;
  // Last, so that it is restored first: Windows cannot remove a current directory.
  test::KeepCurrentDirectory keep_directory;
  const std::string journal = folder / "journal.txt";
  const std::string output = folder / "TabDelimJournal.txt";

  // The attributes of a file in `folder`, of which only those that ask for something count.
  DWORD AttributesOf(const std::string& name) const {
    const DWORD attributes = ::GetFileAttributesW(test::PathOf(folder / name).c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << name << ": " << ::GetLastError();
    return attributes & ~(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL);
  }
};

// A file of the player's with the lock file's name, or one a power cut left: the lock holds it
// as it is, shuts out a second conversion all the same, and leaves it byte for byte.
TEST_F(RealFaultsTest, AFileWithTheLockFilesNameIsHeldAndNeverRemoved) {
  const std::string name = ".TabDelimJournal.txt.lock";
  const std::string theirs = "the player's own";
  test::WriteFile(folder / name, theirs);
  Module1::os::Folder opened;
  ASSERT_FALSE(Module1::os::OpenFolder(test::Utf8(folder.path()), opened));
  {
    Module1::os::File first;
    Module1::os::File second;
    std::string locked;
    ASSERT_FALSE(Module1::os::LockFolder(opened, "TabDelimJournal.txt", first, locked));
    EXPECT_EQ(Module1::os::LockFolder(opened, "TabDelimJournal.txt", second, locked),
              Module1::os::FolderBusyError());
    EXPECT_EQ(test::ReadFile(folder / name), theirs);
  }
  EXPECT_EQ(test::ReadFile(folder / name), theirs);

  test::ScriptedPlatform platform(journal);
  EXPECT_EQ(ConvertChosenJournal(platform, journal), ConvertOutcome::Completed);
  EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
  EXPECT_EQ(test::ReadFile(folder / name), theirs);
}

// A folder where the conversion's hidden lock file goes: the prompt names that name and says
// what stands there, and the conversion goes on once the folder is gone.
TEST_F(RealFaultsTest, AFolderInThePlaceOfTheLockFileIsNamed) {
  const std::string lock = folder / ".TabDelimJournal.txt.lock";
  std::filesystem::create_directory(test::PathOf(lock));
  test::ScriptedPlatform platform(journal);
  platform.answers = {{Module1::Answer::Yes, [&] { std::filesystem::remove(test::PathOf(lock)); }}};
  EXPECT_EQ(ConvertChosenJournal(platform, journal), ConvertOutcome::Completed);
  ASSERT_EQ(platform.boxes.size(), 2u);
  const std::string& prompt = platform.boxes[0].prompt;
  EXPECT_TRUE(prompt.starts_with("Error 5 processing file ")) << prompt;
  EXPECT_NE(prompt.find("\\.TabDelimJournal.txt.lock\r\nA folder has the name of the lock file"),
            std::string::npos)
      << prompt;
  EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
}

TEST_F(RealFaultsTest, AJournalLockedByAnotherProgramIsConvertedOnceItIsReleased) {
  OtherProgramsHandle other(journal, GENERIC_READ, 0);
  ASSERT_TRUE(other.is_open());
  test::ScriptedPlatform platform(journal);
  platform.answers = {{Module1::Answer::Yes, [&] { other.Close(); }}};

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].prompt, test::PromptFor(journal, ERROR_SHARING_VIOLATION));
  EXPECT_EQ(platform.boxes[1].prompt, kCompletedNotice);
  EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
  EXPECT_EQ(test::ReadFile(journal), kJournal);
}

// A game that writes its journal lets others read it, and nothing more; the conversion must
// get along with that, and must not stop the game from writing or deleting it meanwhile.
TEST_F(RealFaultsTest, AJournalTheGameHoldsOpenIsConvertedWithoutAQuestion) {
  OtherProgramsHandle game(journal, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ);
  ASSERT_TRUE(game.is_open());
  test::ScriptedPlatform platform(journal);

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
}

// A spreadsheet that shows the last conversion holds the output open without letting it be
// deleted: the new content cannot take its place until the spreadsheet lets go.
TEST_F(RealFaultsTest, AnOutputHeldOpenIsReplacedOnceItIsReleased) {
  test::WriteFile(output, "an earlier conversion");
  OtherProgramsHandle spreadsheet(output, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(spreadsheet.is_open());
  test::ScriptedPlatform platform(journal);
  std::string output_while_held;
  platform.answers = {{Module1::Answer::No, [&] { output_while_held = test::ReadFile(output); }}};

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
  ASSERT_GE(platform.boxes.size(), 1u);
  const std::string& prompt = platform.boxes[0].prompt;
  EXPECT_EQ(prompt.rfind("Error ", 0), 0u) << prompt;
  EXPECT_NE(prompt.find(" processing file TabDelimJournal.txt\r\n"), std::string::npos) << prompt;
  EXPECT_EQ(output_while_held, "an earlier conversion");
  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));

  test::ScriptedPlatform again(journal);
  again.answers = {{Module1::Answer::Yes, [&] { spreadsheet.Close(); }}};
  EXPECT_EQ(RunConvertCommand(again), ConvertOutcome::Completed);
  EXPECT_EQ(again.boxes.size(), 2u);
  EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));
}

const std::string kFolderLock = ".TabDelimJournal.txt.lock";

// Explorer shows a name with a leading dot: the new file must not stand beside the journal in
// view while the user is asked, nor may the output it becomes be hidden.
TEST_F(RealFaultsTest, TheNewFileIsHiddenWhileAPromptWaitsAndTheOutputIsNot) {
  constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  test::WriteFile(output, "an earlier conversion");
  OtherProgramsHandle spreadsheet(output, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(spreadsheet.is_open());
  std::vector<DWORD> pending_marks;
  DWORD lock_marks = 0;
  test::ScriptedPlatform platform(journal);
  platform.answers = {{Module1::Answer::Yes, [&] {
                         for (const std::string& name : test::Listing(folder.path())) {
                           if (name == kFolderLock) {
                             lock_marks = AttributesOf(name);
                           } else if (name.front() == '.') {
                             pending_marks.push_back(AttributesOf(name));
                           }
                         }
                         spreadsheet.Close();
                       }}};

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
  ASSERT_EQ(platform.boxes.size(), 2u);
  // Wine keeps only the hidden and system attributes of a file (and its tests' prefix shows
  // names with a leading dot, as Windows does).
  const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
  EXPECT_EQ(pending_marks, std::vector<DWORD>{wine ? DWORD{FILE_ATTRIBUTE_HIDDEN} : kMarks});
  // The conversion's hold on the folder, hidden too, and gone with the conversion.
  EXPECT_NE(lock_marks & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(AttributesOf("TabDelimJournal.txt") & kMarks, 0u);
  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));

  // A conversion without a question: the output was never hidden either.
  ASSERT_TRUE(::DeleteFileW(test::PathOf(output).c_str()));
  test::ScriptedPlatform unasked(journal);
  EXPECT_EQ(RunConvertCommand(unasked), ConvertOutcome::Completed);
  EXPECT_EQ(AttributesOf("TabDelimJournal.txt") & kMarks, 0u);
}

TEST_F(RealFaultsTest, AMissingJournalAndAFolderAreReportedInTheSystemsWords) {
  const struct {
    std::string chosen;
    DWORD error;
  } rows[] = {
      {folder / "missing.txt", ERROR_FILE_NOT_FOUND},
      {test::Utf8(folder.path()), ERROR_ACCESS_DENIED},
  };
  for (const auto& row : rows) {
    test::ScriptedPlatform platform(row.chosen);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].prompt, test::PromptFor(row.chosen, row.error));
    ::SetLastError(row.error);
    const std::string description = Module1::os::LastError().message();
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos) << description;
    EXPECT_NE(description.back(), ' ');
  }
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"journal.txt"});
}

// A device opens like a file, but reading it could block or never end.
TEST_F(RealFaultsTest, ADeviceIsRefusedAsAJournal) {
  test::ScriptedPlatform platform("NUL");

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].prompt,
            "Error 87 processing file NUL\r\nNot a regular file\r\nTry again?");
  EXPECT_TRUE(test::Listing(start.path()).empty());
}

// Made and checked through the wide names alone, so that the test's own UTF-8 cannot hide a
// name the engine mangled.
TEST_F(RealFaultsTest, NamesInNoCodePageLandTheOutputBesideTheJournal) {
  const std::filesystem::path journals =
      folder.path() / L"\u0414\u043d\u0435\u0432\u043d\u0438\u043a \u65e5\u8a18";
  std::filesystem::create_directory(journals);
  const std::filesystem::path chosen = journals / L"\u0436\u0443\u0440\u043d\u0430\u043b.txt";
  test::WriteFile(test::Utf8(chosen), kJournal);
  test::ScriptedPlatform platform(test::Utf8(chosen));

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
  EXPECT_TRUE(std::filesystem::is_regular_file(journals / L"TabDelimJournal.txt"));
  EXPECT_EQ(test::ReadFile(test::Utf8(journals / L"TabDelimJournal.txt")),
            test::ReferenceConversion(kJournal));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(journals),
                          std::filesystem::directory_iterator{}),
            2);
  EXPECT_TRUE(test::Listing(start.path()).empty());
}

}  // namespace
