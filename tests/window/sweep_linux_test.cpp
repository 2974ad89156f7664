// The removal of the new files that earlier runs left beside the output, as other programs
// change the folder while it runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/os_file.hpp"
#include "tests/support/fault_injection.hpp"
#include "tests/support/test_support.hpp"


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

}  // namespace
