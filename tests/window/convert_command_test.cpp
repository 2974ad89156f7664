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

TEST_F(ConvertCommandTest, CopiesBesideTheJournalAndConvertsTheCopy) {
  const std::string journal = journals / "journal.txt";
  test::WriteFile(journal, kJournal);
  test::ScriptedPlatform platform(journal);

  ExpectCompleted(platform);
  EXPECT_EQ(test::ReadFile(journals / "TabDelimJournal.txt"), kConverted);
  EXPECT_EQ(test::ReadFile(journal), kJournal);
  EXPECT_TRUE(test::Listing(start.path()).empty());
}

TEST_F(ConvertCommandTest, ReplacesAnEarlierOutput) {
  const std::string journal = journals / "journal.txt";
  test::WriteFile(journal, kJournal);
  test::WriteFile(journals / "TabDelimJournal.txt",
                  "an older conversion, much longer than this one");
  test::ScriptedPlatform platform(journal);

  ExpectCompleted(platform);
  EXPECT_EQ(test::ReadFile(journals / "TabDelimJournal.txt"), kConverted);
}

TEST_F(ConvertCommandTest, ConvertsTheOutputItselfWhenItIsChosen) {
  const std::string output = journals / "TabDelimJournal.txt";
  test::WriteFile(output, kJournal);
  test::ScriptedPlatform platform(output);

  ExpectCompleted(platform);
  EXPECT_EQ(test::ReadFile(output), kConverted);
  EXPECT_EQ(test::Listing(journals.path()), std::vector<std::string>{"TabDelimJournal.txt"});
}

TEST_F(ConvertCommandTest, AJournalWithNothingToConvertIsCopiedByteForByte) {
  const std::string journal = journals / "journal.txt";
  const std::string plain = "no markup at all\r\r\x01\xfe";
  test::WriteFile(journal, plain);
  test::ScriptedPlatform platform(journal);

  ExpectCompleted(platform);
  EXPECT_EQ(test::ReadFile(journals / "TabDelimJournal.txt"), plain);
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
    std::error_code error;
  } rows[] = {
      {missing, test::MissingFileError()},
      {folder, test::FolderAsFileError()},
  };
  for (const auto& row : rows) {
    test::ScriptedPlatform platform(row.chosen);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].prompt, "Error " + std::to_string(row.error.value()) +
                                            " processing file " + row.chosen + "\r\n" +
                                            row.error.message() + "\r\nTry again?");
    EXPECT_EQ(platform.boxes[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(platform.boxes[0].title, "KelthavenJournalParser");
    EXPECT_EQ(platform.boxes[1].prompt, kCopyFailedNotice);
    EXPECT_EQ(platform.boxes[1].icon, Icon::Warning);
    EXPECT_FALSE(platform.ended);
    EXPECT_EQ(test::Listing(journals.path()), std::vector<std::string>{"a-folder"});
  }
}

}  // namespace
