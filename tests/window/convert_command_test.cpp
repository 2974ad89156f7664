#include "window/convert_command.hpp"

#include <gtest/gtest.h>

#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;
const std::string kConverted = "Day 1\t\rMet the guard at the gate.\r\r";

class ConvertCommandTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::current_path(start.path()); }

  void ExpectCompleted(test::ScriptedPlatform& platform) {
    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
    EXPECT_EQ(platform.dialog_titles, std::vector<std::string>{"Browse to Journal"});
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].prompt, "File conversion complete");
    EXPECT_EQ(platform.boxes[0].buttons, Buttons::Ok);
    EXPECT_EQ(platform.boxes[0].title, "");
    EXPECT_EQ(platform.boxes[0].icon, Icon::None);
    EXPECT_TRUE(platform.ended);
  }

  test::TempDir start;
  test::TempDir journals;
  // Last, so that it is restored first: Windows cannot remove a current directory.
  test::KeepCurrentDirectory keep_directory;
};

// The output lands beside the journal, never in the folder the program started in, replaces
// whatever had that name, and may be the journal itself.
TEST_F(ConvertCommandTest, CopiesBesideTheJournalAndConvertsTheCopy) {
  const std::string plain = "no markup at all\r\r\x01\xfe";
  const struct {
    const char* name;
    std::string chosen;
    std::string journal;
    std::string earlier_output;
    std::string converted;
    std::vector<std::string> listing;
  } rows[] = {
      {"a journal",
       "journal.txt",
       kJournal,
       "",
       kConverted,
       {"TabDelimJournal.txt", "journal.txt"}},
      {"over an earlier output",
       "journal.txt",
       kJournal,
       "an older conversion, much longer than this one",
       kConverted,
       {"TabDelimJournal.txt", "journal.txt"}},
      {"the output itself",
       "TabDelimJournal.txt",
       kJournal,
       "",
       kConverted,
       {"TabDelimJournal.txt"}},
      {"nothing to convert, byte for byte",
       "journal.txt",
       plain,
       "",
       plain,
       {"TabDelimJournal.txt", "journal.txt"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempDir folder;
    if (!row.earlier_output.empty())
      test::WriteFile(folder / "TabDelimJournal.txt", row.earlier_output);
    test::WriteFile(folder / row.chosen, row.journal);
    test::ScriptedPlatform platform(folder / row.chosen);

    ExpectCompleted(platform);
    EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), row.converted);
    if (row.chosen != "TabDelimJournal.txt") {
      EXPECT_EQ(test::ReadFile(folder / row.chosen), row.journal);
    }
    EXPECT_EQ(test::Listing(folder.path()), row.listing);
    EXPECT_TRUE(test::Listing(start.path()).empty());
    // Windows cannot remove a current directory.
    std::filesystem::current_path(start.path());
  }
}

TEST_F(ConvertCommandTest, ACancelledDialogDoesNothing) {
  test::WriteFile(start / "TabDelimJournal.txt", kJournal);
  test::ScriptedPlatform platform("");

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Cancelled);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_FALSE(platform.ended);
  EXPECT_EQ(test::ReadFile(start / "TabDelimJournal.txt"), kJournal);
}

TEST_F(ConvertCommandTest, AnUnreadableJournalIsReportedAndNothingIsWritten) {
  const std::string missing = journals / "missing.txt";
  const std::string folder = journals / "a-folder";
  std::filesystem::create_directory(test::PathOf(folder));
  const struct {
    std::string chosen;
    test::SystemWords error;
  } rows[] = {
      {missing, test::kMissingFile},
      {folder, test::kFolderAsFile},
  };
  for (const auto& row : rows) {
    test::ScriptedPlatform platform(row.chosen);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].prompt, "Error " + std::to_string(row.error.number) +
                                            " processing file " + row.chosen + "\r\n" +
                                            row.error.description + "\r\nTry again?");
    EXPECT_EQ(platform.boxes[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(platform.boxes[0].title, "KelthavenJournalParser");
    EXPECT_EQ(platform.boxes[1].prompt, kCopyFailedNotice);
    EXPECT_EQ(platform.boxes[1].icon, Icon::Warning);
    EXPECT_FALSE(platform.ended);
    EXPECT_EQ(test::Listing(journals.path()), std::vector<std::string>{"a-folder"});
  }
}

}  // namespace
