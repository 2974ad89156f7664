// The copy of a file that changes between its open and the end of its copy, on both systems: the
// journal's state as the system reports it tells the copy that it is not the journal's.
#include "conversion/whole_file.hpp"

#include <gtest/gtest.h>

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

}  // namespace
