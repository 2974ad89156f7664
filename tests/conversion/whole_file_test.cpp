// The copy of a file that changes between its open and the end of its copy, on both systems: the
// journal's state as the system reports it tells the copy that it is not the journal's.
#include "conversion/whole_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <numeric>

#include "conversion/os_file_system.hpp"
#include "tests/support/test_support.hpp"

namespace {

TEST(CopyContent, AFileThatChangedSinceItsStateWasTakenIsNotCopied) {
  const std::string text(700 << 10, 'j');
  // Lengths that differ from the one taken: the ends, and change times, of every system tell
  // them apart, where a text as long as the old one may change within one tick of the clock.
  const struct {
    const char* what;
    std::string saved;
  } rows[] = {
      {"shortened", text.substr(0, 1000)},
      {"shortened below a read", ""},
      {"grown", text + "more"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir folder;
    const std::string journal = folder / "journal.txt";
    test::WriteFile(journal, text);
    Module1::os::File from;
    ASSERT_FALSE(Module1::os::OpenForInput(journal, from));
    Module1::os::FileState opened;
    ASSERT_FALSE(Module1::os::StateOf(from, opened));
    ASSERT_EQ(opened.length, text.size());
    Module1::os::Folder held;
    ASSERT_FALSE(Module1::os::OpenFolder(test::Utf8(folder.path()), held));
    Module1::os::File to;
    std::string created;
    ASSERT_FALSE(Module1::os::CreateBeside(held, "copy.txt", to, created));
    Module1::os::EarlyFlush early;
    Module1::Staging out(to, early);

    EXPECT_FALSE(Module1::CopyContent(from, journal, opened, out, "copy.txt"));
    ASSERT_FALSE(out.Flush());
    EXPECT_FALSE(Module1::SameAsCopied(from, journal, opened, to, "copy.txt"));
    test::WriteFile(journal, row.saved);
    const Module1::FileError failure = Module1::SameAsCopied(from, journal, opened, to, "copy.txt");
    EXPECT_EQ(failure.error, Module1::os::ChangedWhileReadError());
    EXPECT_EQ(failure.file, journal);
    ASSERT_FALSE(from.Close());
    ASSERT_FALSE(to.Close());
  }
}

// A save of the same length in place, which only the file's times tell: new ones, or its
// last-write time put back as it was, which leaves the change time (Linux: ctime; Windows:
// ChangeTime) alone to tell.
TEST(FileState, ASaveOfTheSameLengthIsSeen) {
  for (const bool put_back : {false, true}) {
    SCOPED_TRACE(put_back ? "last-write time put back" : "new times");
    test::TempDir folder;
    const std::string journal = folder / "journal.txt";
    test::WriteFile(journal, "the journal as it was");
    const auto written = std::filesystem::last_write_time(test::PathOf(journal));
    Module1::os::File file;
    ASSERT_FALSE(Module1::os::OpenForInput(journal, file));
    Module1::os::FileState before;
    ASSERT_FALSE(Module1::os::StateOf(file, before));
    // The save lands on a later tick of the clock the file system stamps changes with: one file
    // stamped now, another until its stamp is later.
    test::WriteFreshFile(folder / "now", "");
    const auto now = std::filesystem::last_write_time(test::PathOf(folder / "now"));
    do {
      test::WriteFreshFile(folder / "later", "");
    } while (std::filesystem::last_write_time(test::PathOf(folder / "later")) <= now);

    test::WriteFile(journal, "the journal as saved!");
    if (put_back) std::filesystem::last_write_time(test::PathOf(journal), written);
    Module1::os::FileState after;
    ASSERT_FALSE(Module1::os::StateOf(file, after));
    EXPECT_EQ(after.length, before.length);
    EXPECT_NE(after, before);
    EXPECT_EQ(after.written == before.written, put_back);
  }
}

// A journal the game has just saved, and one whose time lies ahead of the clock, are copied once
// they have held still a while: the wait is bounded, and the copy is the journal's.
TEST(CopyJournal, AJournalJustSavedIsCopiedOnceItHeldStill) {
  for (const auto ahead : {std::chrono::hours(0), std::chrono::hours(1)}) {
    SCOPED_TRACE(ahead.count() == 0 ? "just saved" : "an hour ahead");
    test::TempDir folder;
    const std::string journal = folder / "journal.txt";
    const std::string text(300 << 10, 'j');
    test::WriteFreshFile(journal, text);
    if (ahead.count() != 0) {
      std::filesystem::last_write_time(test::PathOf(journal),
                                       std::filesystem::file_time_type::clock::now() + ahead);
    }
    Module1::Conversion conversion(test::Utf8(folder.path()), "copy.txt");
    test::ScriptedAnswers answers;
    EXPECT_TRUE(Module1::CopyJournal(conversion, journal, answers.Ask()));
    EXPECT_TRUE(answers.prompts.empty());
    EXPECT_TRUE(test::ReadFile(folder / "copy.txt") == text);
  }
}

// The tries for a folder another conversion holds wait about a second in all before the user is
// asked: never much less, nor long enough to seem hung.
TEST(TryWithWaits, WaitsAboutASecondInAll) {
  const int total = std::accumulate(Module1::os::kWaitsMs.begin(), Module1::os::kWaitsMs.end(), 0);
  EXPECT_GE(total, 950);
  EXPECT_LE(total, 1100);
}

}  // namespace
