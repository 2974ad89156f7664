// Links where the output or the journal should be, names that are bytes, pipes and devices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/test_support_linux.hpp"
#include "window/convert_command.hpp"

namespace {

using namespace std::string_literals;

// Runs the whole convert command on journals and outputs that are links, on names that are not
// UTF-8 and on paths that are no regular file. Each test lays out its files in temporary folders
// and gives the journal's path to a scripted platform. It then checks the files left on disk
// against the reference conversion, or the boxes shown when the journal is refused.
const std::string& kJournal = test::kSampleJournal;

class OddJournalsLinuxTest : public testing::Test {
 protected:
  test::TempDir folder;
  // Holds link targets apart from the folder converted in, so that a write that followed a link
  // shows up here.
  test::TempDir elsewhere;
};

TEST_F(OddJournalsLinuxTest, AnOutputThatIsALinkIsReplacedAndItsTargetNeverWritten) {
  const std::string journal = folder / "journal.txt";
  const std::string output = folder / "TabDelimJournal.txt";
  const std::string other = elsewhere / "other.txt";
  test::WriteFile(other, "another file");
  // Run one a round, since all three links take the same name.
  const std::function<void()> links[] = {
      [&] { std::filesystem::create_symlink(journal, output); },
      [&] { std::filesystem::create_symlink(other, output); },
      [&] { std::filesystem::create_hard_link(journal, output); },
  };
  for (const auto& make_link : links) {
    test::WriteFile(journal, kJournal);
    // From the second round on, the last round's output is still there, and creating a link over
    // an existing name throws.
    std::filesystem::remove(output);
    make_link();
    test::ScriptedPlatform platform(journal);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
    EXPECT_EQ(test::ReadFile(journal), kJournal);
    EXPECT_EQ(test::ReadFile(other), "another file");
    EXPECT_TRUE(S_ISREG(test::Status(output).st_mode));
    // A hard link still shared with the journal would count 2.
    EXPECT_EQ(test::Status(output).st_nlink, 1u);
    EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
  }
}

TEST_F(OddJournalsLinuxTest, AJournalChosenThroughALinkIsConvertedBesideTheLink) {
  const std::string real = elsewhere / "journal.txt";
  test::WriteFile(real, kJournal);
  std::filesystem::create_symlink(real, folder / "journal.txt");
  test::ScriptedPlatform platform(folder / "journal.txt");

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
  EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), test::ReferenceConversion(kJournal));
  EXPECT_EQ(test::Listing(elsewhere.path()), std::vector<std::string>{"journal.txt"});
  EXPECT_EQ(test::ReadFile(real), kJournal);
}

// A name is its bytes on Linux, UTF-8 or not.
TEST_F(OddJournalsLinuxTest, ANameThatIsNoUtf8IsTakenAsItIs) {
  // The bytes 0xff and 0xfe occur nowhere in valid UTF-8. A hex escape takes in every hex digit
  // after it, so the space and the dot also end the escapes.
  const std::string subfolder = folder / "\xff folder";
  std::filesystem::create_directory(subfolder);
  const std::string journal = subfolder + "/\xff\xfe.txt";
  test::WriteFile(journal, kJournal);
  test::ScriptedPlatform platform(journal);

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
  EXPECT_EQ(test::ReadFile(subfolder + "/TabDelimJournal.txt"),
            test::ReferenceConversion(kJournal));
}

TEST_F(OddJournalsLinuxTest, FoldersPipesAndDevicesAreRefusedWithoutWaiting) {
  const std::string pipe = folder / "a-pipe";
  // Nothing opens the other end, so a plain blocking open for reading would hang the test instead
  // of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string here = folder.path().string();
  const struct {
    std::string journal;
    std::string prompt;
  } rows[] = {
      {here, "Error 21 processing file " + here + "\r\nIs a directory\r\nTry again?"},
      {pipe, "Error 22 processing file " + pipe + "\r\nNot a regular file\r\nTry again?"},
      {"/dev/zero", "Error 22 processing file /dev/zero\r\nNot a regular file\r\nTry again?"},
      {"/dev/null", "Error 22 processing file /dev/null\r\nNot a regular file\r\nTry again?"},
  };
  for (const auto& row : rows) {
    test::ScriptedPlatform platform(row.journal);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
    // Fatal, because both boxes are indexed below.
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].prompt, row.prompt);
    EXPECT_EQ(platform.boxes[1].prompt, kCopyFailedNotice);
  }
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"a-pipe"});
}

}  // namespace
