/*
 * Runs the whole convert command against real files in temporary folders, with a scripted desktop
 * in place of the user. A test writes a journal, gives its path to a ScriptedPlatform as the file
 * chosen in the dialog, calls RunConvertCommand, and then checks the outcome, the boxes recorded
 * by the platform and the bytes and names left on disk. The current directory is shared by the
 * whole process, so the fixture moves it to an empty folder first, and tests that run several
 * conversions in a loop go back there after each round.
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
// Worked out by hand from the sample: the opening tag goes, the closing tag with its break becomes
// a tab, each CR LF keeps only its CR, and the paragraph tag becomes a CR. That is why the text
// ends in two CRs, one from the tag and one from the line end.
const std::string kConverted = "Day 1\t\rMet the guard at the gate.\r\r";

// The folders are members, so they exist before SetUp runs, and the directory to restore is saved
// while it is still the one the test program was started in.
class ConvertCommandTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::current_path(start.path()); }

  // Expects one dialog, one plain notice and the end of the program. The ASSERT leaves only this
  // helper, so a caller goes on with its own checks even after it fails.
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
  // Holds none of the six searched texts: CR is what a pass puts in, not what one looks for. The
  // last byte is not valid UTF-8, so this also shows that the content is handled as bytes.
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
    // An empty text here means that no earlier output exists, not that an empty one does.
    if (!row.earlier_output.empty())
      test::WriteFile(folder / "TabDelimJournal.txt", row.earlier_output);
    test::WriteFile(folder / row.chosen, row.journal);
    test::ScriptedPlatform platform(folder / row.chosen);

    ExpectCompleted(platform);
    EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), row.converted);
    // Where the journal is the output itself, the conversion has replaced it and there is no
    // original left to compare.
    if (row.chosen != "TabDelimJournal.txt") {
      EXPECT_EQ(test::ReadFile(folder / row.chosen), row.journal);
    }
    // Listing sorts by byte value, so the capital T comes before the small j. An exact match also
    // rules out a working file left behind.
    EXPECT_EQ(test::Listing(folder.path()), row.listing);
    EXPECT_TRUE(test::Listing(start.path()).empty());
    // Windows cannot remove a current directory.
    std::filesystem::current_path(start.path());
  }
}

TEST_F(ConvertCommandTest, ACancelledDialogDoesNothing) {
  // Lies in the current directory under the output's name, so a command that carried on with the
  // empty path and a relative name would have a file to change.
  test::WriteFile(start / "TabDelimJournal.txt", kJournal);
  test::ScriptedPlatform platform("");

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Cancelled);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_FALSE(platform.ended);
  EXPECT_EQ(test::ReadFile(start / "TabDelimJournal.txt"), kJournal);
}

TEST_F(ConvertCommandTest, AnUnreadableJournalIsReportedAndNothingIsWritten) {
  // Only the path is made; the file is never created.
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
    // No replies are scripted, so the question is answered No, and the warning follows as the
    // second box.
    ASSERT_EQ(platform.boxes.size(), 2u);
    // The journal is named by the full path that was chosen, while a prompt about the output gives
    // its bare name, as the read-only test expects.
    EXPECT_EQ(platform.boxes[0].prompt, "Error " + std::to_string(row.error.number) +
                                            " processing file " + row.chosen + "\r\n" +
                                            row.error.description + "\r\nTry again?");
    EXPECT_EQ(platform.boxes[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(platform.boxes[0].title, "KelthavenJournalParser");
    EXPECT_EQ(platform.boxes[1].prompt, kCopyFailedNotice);
    EXPECT_EQ(platform.boxes[1].icon, Icon::Warning);
    EXPECT_FALSE(platform.ended);
    // The folder made above is still the only entry, so neither an output nor a working file was
    // created.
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
  const std::string prompt = "Error " + std::to_string(test::kAccessDenied.number) +
                             " processing file TabDelimJournal.txt\r\n" +
                             test::kAccessDenied.description + "\r\nTry again?";
  using std::filesystem::perms;
  // Runs before the reply is handed back, so the retry after Yes already finds a writable file. It
  // runs before No as well, which lets the next round write the output afresh.
  const auto make_writable = [&] {
    std::filesystem::permissions(test::PathOf(output), perms::owner_write,
                                 std::filesystem::perm_options::add);
  };
  for (const Module1::Answer answer : {Module1::Answer::No, Module1::Answer::Yes}) {
    SCOPED_TRACE(answer == Module1::Answer::Yes ? "Yes once cleared" : "No");
    test::WriteFile(output, old_output);
    test::WriteFile(journal, kJournal);
    // Replaces the permissions outright, which drops the write bits that WriteFile left.
    std::filesystem::permissions(test::PathOf(output),
                                 perms::owner_read | perms::group_read | perms::others_read);
    test::ScriptedPlatform platform(journal);
    platform.answers = {{answer, make_writable}};

    const ConvertOutcome outcome = RunConvertCommand(platform);
    // The question comes first in both rounds; the second box is the failure warning after No and
    // the completion notice after Yes.
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].prompt, prompt);
    if (answer == Module1::Answer::Yes) {
      EXPECT_EQ(outcome, ConvertOutcome::Completed);
      EXPECT_EQ(test::ReadFile(output), kConverted);
    } else {
      EXPECT_EQ(outcome, ConvertOutcome::Failed);
      EXPECT_EQ(platform.boxes[1].prompt, kCopyFailedNotice);
      // The old bytes must survive although the file was made writable before the No: the answer
      // decides, not the permission.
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
    // The read-only output is what makes the command ask a question, and the thrower runs only
    // when that question is answered.
    std::filesystem::permissions(test::PathOf(output), std::filesystem::perms::owner_read);
    test::ScriptedPlatform platform(journal);
    // The Yes is never returned, because Replies::Next calls the thrower first and the exception
    // leaves through ShowMessage into the command.
    platform.answers = {{Module1::Answer::Yes, row.thrower}};

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
    // The question counts although its answer threw, since the platform records a box before it
    // looks for a reply.
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[1].prompt, row.notice);
    EXPECT_EQ(platform.boxes[1].buttons, Buttons::Ok);
    EXPECT_EQ(platform.boxes[1].title, "KelthavenJournalParser");
    EXPECT_EQ(platform.boxes[1].icon, Icon::Warning);
    EXPECT_FALSE(platform.ended);
    EXPECT_EQ(test::Listing(journals.path()),
              (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));

    // Without this the second conversion would meet the same refusal and ask again.
    std::filesystem::permissions(test::PathOf(output), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // Has no replies, so a question would be answered No and ExpectCompleted would fail on the
    // outcome.
    test::ScriptedPlatform again(journal);
    ExpectCompleted(again);
    EXPECT_EQ(test::ReadFile(output), kConverted);
    std::filesystem::current_path(start.path());
  }
}

// A dialog that throws is as good as a failed step.
TEST_F(ConvertCommandTest, AnExceptionFromTheDialogIsReported) {
  test::ScriptedPlatform platform("");
  // Thrown before ShowOpen returns, so the empty path, which would mean a cancelled dialog, never
  // reaches the command.
  platform.on_open = [] { throw std::bad_alloc(); };

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].prompt, kOutOfMemoryNotice);
  EXPECT_EQ(platform.boxes[0].icon, Icon::Warning);
}

// Where LibreOffice is installed, the notice offers Calc beside OK, which stays as it was; Calc
// gets the output by its full path with the import settings made. Either button ends the
// program, and a Calc that cannot be started is reported first.
TEST_F(ConvertCommandTest, TheNoticeOffersCalcWhereLibreOfficeIsInstalled) {
  const std::string journal = journals / "journal.txt";
  const std::string output = journals / "TabDelimJournal.txt";
  // No such file is made: the platform merely returns this path from FindLibreOffice and records
  // what it is asked to start.
  const std::string calc = journals / "soffice";
  const std::error_code no_program = std::make_error_code(std::errc::no_such_file_or_directory);
  // Choice 0 is OK and 1 is the first button beside it. The error is what the platform's Start
  // returns.
  const struct {
    const char* what;
    std::size_t choice;
    std::error_code error;
    bool started;
  } rows[] = {
      {"OK", 0, {}, false},
      {"Calc", 1, {}, true},
      {"Calc, not started", 1, no_program, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::WriteFile(journal, kJournal);
    test::ScriptedPlatform platform(journal);
    platform.libreoffice = calc;
    platform.notice_choice = row.choice;
    platform.action_error = row.error;

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
    EXPECT_EQ(test::ReadFile(output), kConverted);
    // An error code is true when its value is not zero, so only the last row expects a second box.
    ASSERT_EQ(platform.boxes.size(), row.error ? 2u : 1u);
    EXPECT_EQ(platform.boxes[0].prompt, "File conversion complete");
    EXPECT_EQ(platform.boxes[0].more, std::vector<std::string>{"Open in LibreOffice Calc"});
    EXPECT_TRUE(platform.shown_in_folder.empty());
    // True for the failing row too, as the platform records the attempt before it returns the
    // error.
    if (row.started) {
      ASSERT_EQ(platform.started.size(), 1u);
      EXPECT_EQ(platform.started[0].program, calc);
      // Two arguments in all: the adjacent literals join into one import option, and the path of
      // the output follows.
      EXPECT_EQ(platform.started[0].arguments,
                (std::vector<std::string>{"--infilter=Text - txt - csv (StarCalc):9,,1,1,,0,false,"
                                          "false,false,false,false,0,false",
                                          output}));
    } else {
      EXPECT_TRUE(platform.started.empty());
    }
    if (row.error) {
      // For the missing program the value is 2, so the text begins "LibreOffice Calc could not be
      // started: error 2", with the system's message on the next line.
      EXPECT_EQ(platform.boxes[1].prompt, "LibreOffice Calc could not be started: error " +
                                              std::to_string(row.error.value()) + "\r\n" +
                                              row.error.message());
      EXPECT_EQ(platform.boxes[1].title, "KelthavenJournalParser");
      EXPECT_EQ(platform.boxes[1].icon, Icon::Warning);
    }
    EXPECT_TRUE(platform.ended);
    std::filesystem::current_path(start.path());
  }
}

}  // namespace
