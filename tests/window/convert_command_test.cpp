/*
 * Runs the whole convert command against a scripted desktop and real files in temporary folders,
 * then checks the outcome, the boxes shown and what is on disk. Each test writes its files, builds
 * a ScriptedPlatform with the path the dialog will yield and any replies, and calls
 * RunConvertCommand. Replies can act before they answer, which is how a test changes a file or
 * throws in the middle of a conversion. The current directory is process-wide state: it starts in
 * an empty folder apart from the journals, and loops put it back there after a completed
 * conversion.
 */
#include "window/convert_command.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;
// kJournal after the six passes: the opening FONT tag goes, the closing FONT and BR become a tab,
// P becomes CR, and @, # and LF are dropped. Each CR LF thus leaves its CR, so the text ends in
// two: one from P, one from the line end.
const std::string kConverted = "Day 1\t\rMet the guard at the gate.\r\r";

class ConvertCommandTest : public testing::Test {
 protected:
  // Fixture members are built before SetUp runs, so keep_directory has already saved the original
  // directory when this moves away from it.
  void SetUp() override { std::filesystem::current_path(start.path()); }

  // Runs the command itself, so callers must not run it first. The platform must be fresh: exactly
  // one box is allowed, which also proves that no retry question came up. The ASSERT leaves only
  // this helper, and the caller's checks still run.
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
  // Holds none of the six search texts, not even an LF, and ends in bytes that are not valid
  // UTF-8, so a text conversion along the way would show.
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
    // An empty earlier_output means that no such file exists beforehand, not that an empty one
    // does.
    if (!row.earlier_output.empty())
      test::WriteFile(folder / "TabDelimJournal.txt", row.earlier_output);
    test::WriteFile(folder / row.chosen, row.journal);
    test::ScriptedPlatform platform(folder / row.chosen);

    ExpectCompleted(platform);
    EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), row.converted);
    // When the journal is the output itself, its old text is meant to be gone, so only the other
    // rows check that the source is unchanged.
    if (row.chosen != "TabDelimJournal.txt") {
      EXPECT_EQ(test::ReadFile(folder / row.chosen), row.journal);
    }
    // The exact listing also catches leftover temporary files. Names are sorted by byte, so the
    // capital T comes before the small j.
    EXPECT_EQ(test::Listing(folder.path()), row.listing);
    EXPECT_TRUE(test::Listing(start.path()).empty());
    // Windows cannot remove a current directory.
    std::filesystem::current_path(start.path());
  }
}

TEST_F(ConvertCommandTest, ACancelledDialogDoesNothing) {
  // A journal under the output's name waits in the current directory. Since it contains all six
  // search texts, a conversion run there despite the empty path would change it.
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
    // No replies are scripted, so the retry question gets No and the command gives up after one
    // attempt.
    test::ScriptedPlatform platform(row.chosen);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
    ASSERT_EQ(platform.boxes.size(), 2u);
    // The prompt quotes the whole chosen path here, while a failure on the output names only the
    // file. On Linux the first row starts with "Error 2 processing file" and the second with
    // "Error 21".
    EXPECT_EQ(platform.boxes[0].prompt, "Error " + std::to_string(row.error.number) +
                                            " processing file " + row.chosen + "\r\n" +
                                            row.error.description + "\r\nTry again?");
    EXPECT_EQ(platform.boxes[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(platform.boxes[0].title, "KelthavenJournalParser");
    EXPECT_EQ(platform.boxes[1].prompt, kCopyFailedNotice);
    EXPECT_EQ(platform.boxes[1].icon, Icon::Warning);
    EXPECT_FALSE(platform.ended);
    // Only the folder made above remains: neither an output nor an empty missing.txt was created.
    EXPECT_EQ(test::Listing(journals.path()), std::vector<std::string>{"a-folder"});
  }
}

// A TabDelimJournal.txt that its owner made read-only (no write bit on Linux, judged by the
// file's own mode so that root too leaves it; the read-only attribute on Windows) is not
// replaced: access denied, and Yes once the user has cleared it completes.
TEST_F(ConvertCommandTest, AReadOnlyOutputIsNotReplaced) {
  const std::string output = journals / "TabDelimJournal.txt";
  const std::string journal = journals / "journal.txt";
  const std::string old_output = "an earlier conversion, kept read-only";
  // On Linux this reads "Error 13 processing file TabDelimJournal.txt", then "Permission denied"
  // and "Try again?", each on its own line.
  const std::string prompt = "Error " + std::to_string(test::kAccessDenied.number) +
                             " processing file TabDelimJournal.txt\r\n" +
                             test::kAccessDenied.description + "\r\nTry again?";
  using std::filesystem::perms;
  // Runs before the reply is given, for No as well as Yes. In the No round the file is therefore
  // writable yet must keep its old text, and the next round's WriteFile can open it again.
  const auto make_writable = [&] {
    std::filesystem::permissions(test::PathOf(output), perms::owner_write,
                                 std::filesystem::perm_options::add);
  };
  for (const Module1::Answer answer : {Module1::Answer::No, Module1::Answer::Yes}) {
    SCOPED_TRACE(answer == Module1::Answer::Yes ? "Yes once cleared" : "No");
    test::WriteFile(output, old_output);
    test::WriteFile(journal, kJournal);
    // Set after the writing, since WriteFile needs the write bit. Without perm_options the given
    // bits replace the whole mode.
    std::filesystem::permissions(test::PathOf(output),
                                 perms::owner_read | perms::group_read | perms::others_read);
    test::ScriptedPlatform platform(journal);
    platform.answers = {{answer, make_writable}};

    const ConvertOutcome outcome = RunConvertCommand(platform);
    // Both rounds show two boxes: the question, then the closing notice of success or failure.
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].prompt, prompt);
    if (answer == Module1::Answer::Yes) {
      EXPECT_EQ(outcome, ConvertOutcome::Completed);
      EXPECT_EQ(test::ReadFile(output), kConverted);
    } else {
      EXPECT_EQ(outcome, ConvertOutcome::Failed);
      EXPECT_EQ(platform.boxes[1].prompt, kCopyFailedNotice);
      EXPECT_EQ(test::ReadFile(output), old_output);
    }
    EXPECT_EQ(test::Listing(journals.path()),
              (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));
    std::filesystem::current_path(start.path());
  }
}

// Whatever a step throws (here the desktop, while the user is asked in the middle of the
// conversion, with the folder held) stays inside the command: the user
// is told with a warning naming the cause, nothing is left behind, the program goes on, and the
// next conversion of the folder completes.
TEST_F(ConvertCommandTest, AnExceptionInAStepIsReportedAndTheNextConversionCompletes) {
  const std::string output = journals / "TabDelimJournal.txt";
  const std::string journal = journals / "journal.txt";
  test::WriteFile(journal, kJournal);
  const struct {
    const char* what;
    std::function<void()> thrower;
    std::string notice;
  } rows[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, kOutOfMemoryNotice},
      {"another exception", [] { throw std::runtime_error("a broken desktop"); },
       kUnexpectedErrorNotice + std::string("a broken desktop")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::WriteFile(output, "an earlier conversion");
    // The read-only output is what makes the command ask a question, and the question is where the
    // exception is thrown.
    std::filesystem::permissions(test::PathOf(output), std::filesystem::perms::owner_read);
    test::ScriptedPlatform platform(journal);
    // The thrower runs before the answer is returned, so the command never receives this Yes. The
    // box is recorded earlier, which is why the question still counts among the two below.
    platform.answers = {{Module1::Answer::Yes, row.thrower}};

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[1].prompt, row.notice);
    EXPECT_EQ(platform.boxes[1].buttons, Buttons::Ok);
    EXPECT_EQ(platform.boxes[1].title, "KelthavenJournalParser");
    EXPECT_EQ(platform.boxes[1].icon, Icon::Warning);
    EXPECT_FALSE(platform.ended);
    EXPECT_EQ(test::Listing(journals.path()),
              (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));

    // The thrower left the file read-only. Clearing that lets the second run finish without a
    // question, as ExpectCompleted demands, and lets the next row write its earlier output.
    std::filesystem::permissions(test::PathOf(output), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    test::ScriptedPlatform again(journal);
    ExpectCompleted(again);
    EXPECT_EQ(test::ReadFile(output), kConverted);
    std::filesystem::current_path(start.path());
  }
}

// A dialog that throws is as good as a failed step.
TEST_F(ConvertCommandTest, AnExceptionFromTheDialogIsReported) {
  test::ScriptedPlatform platform("");
  // Throws from inside ShowOpen, before the empty path is returned, so this cannot pass for a
  // cancelled dialog.
  platform.on_open = [] { throw std::bad_alloc(); };

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
  // No file was touched yet, so there is no retry question and the warning is the only box.
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].prompt, kOutOfMemoryNotice);
  EXPECT_EQ(platform.boxes[0].icon, Icon::Warning);
}

}  // namespace
