// The removal of the new files that earlier runs left beside the output, as other programs
// change the folder while it runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/os_file.hpp"
#include "tests/support/fault_injection.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"

namespace {

// The removal of a dead run's leftover checks that the name it removes is still the file it
// locked: renamed over by a live conversion's new file between the open and the lock, the name
// now belongs to that conversion, whose file stays.
TEST(StalePending, ANameThatChangedFilesSinceItWasOpenedStays) {
  test::TempDir folder;
  const std::string stale = folder / ".TabDelimJournal.txt.5";
  const std::string live = folder / ".TabDelimJournal.txt.6";
  test::WriteFile(stale, "left by a dead run");
  test::WriteFile(live, "a live conversion's");
  // The live conversion's lock, on an open file of its own.
  const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  Module1::os::Folder opened;
  ASSERT_FALSE(Module1::os::OpenFolder(test::Utf8(folder.path()), opened));

  faults::Arm();
  faults::AfterOpening(".TabDelimJournal.txt.5",
                       [&] { std::filesystem::rename(test::PathOf(live), test::PathOf(stale)); });
  Module1::os::RemoveStalePending(opened, "TabDelimJournal.txt", {});
  faults::Disarm();
  ::close(held);

  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{".TabDelimJournal.txt.5"});
  EXPECT_EQ(test::ReadFile(stale), "a live conversion's");
}

// A journal named like a leftover, which the game saves by renaming a new file over it between
// the sweep's listing and its look at each name: the new file is the journal, and stays byte for
// byte, converted.
TEST(StalePending, AJournalNamedLikeALeftoverAndSavedMeanwhileStays) {
  test::TempDir folder;
  const std::string journal = folder / ".TabDelimJournal.txt.424242";
  const std::string saved = test::kSampleJournal + "<P>saved during the sweep#<P>";
  test::WriteFile(journal, test::kSampleJournal);
  test::ScriptedPlatform platform(journal);
  faults::Arm();
  faults::AfterListing([&] {
    test::WriteFile(folder / "journal.new", saved);
    std::filesystem::rename(test::PathOf(folder / "journal.new"), test::PathOf(journal));
  });
  const ConvertOutcome outcome = RunConvertCommand(platform);
  faults::Disarm();

  EXPECT_EQ(outcome, ConvertOutcome::Completed);
  EXPECT_TRUE(test::ReadFile(journal) == saved);
  EXPECT_TRUE(test::ReadFile(folder / "TabDelimJournal.txt") == test::ReferenceConversion(saved));
  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{".TabDelimJournal.txt.424242", "TabDelimJournal.txt"}));
}

// Only regular files are leftovers: a pipe, a folder or a link named like one stays, and so does
// the file a link names (Windows keeps the same rule, but Wine 8 cannot make links).
TEST(StalePending, WhatIsNotARegularFileStays) {
  test::TempDir folder;
  test::TempDir elsewhere;
  const std::string linked = elsewhere / "linked.txt";
  test::WriteFile(linked, "a file of the player's");
  ASSERT_EQ(::mkfifo((folder / ".TabDelimJournal.txt.1").c_str(), 0644), 0);
  std::filesystem::create_directory(test::PathOf(folder / ".TabDelimJournal.txt.2"));
  std::filesystem::create_symlink(test::PathOf(linked),
                                  test::PathOf(folder / ".TabDelimJournal.txt.3"));
  test::WriteFile(folder / ".TabDelimJournal.txt.4", "left by a dead run");
  Module1::os::Folder opened;
  ASSERT_FALSE(Module1::os::OpenFolder(test::Utf8(folder.path()), opened));

  Module1::os::RemoveStalePending(opened, "TabDelimJournal.txt", {});

  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{".TabDelimJournal.txt.1", ".TabDelimJournal.txt.2",
                                      ".TabDelimJournal.txt.3"}));
  EXPECT_EQ(test::ReadFile(linked), "a file of the player's");
}

}  // namespace
