// Other conversions in other processes at the same folder: one that was killed in the middle of
// writing its new file, one that is still writing it, and one that holds the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "conversion/ask_user.hpp"
#include "conversion/os_file.hpp"
#include "tests/support/child_program.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;
const std::string kOldOutput = "an earlier conversion";
// What the child's new file holds while it waits.
const std::string kChildWrote = "half of a conversion";

class OtherConversionsTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(journal, kJournal);
    test::WriteFile(output, kOldOutput);
  }

  // The folder's names but those of a conversion's hold on the folder, which Windows keeps as
  // a hidden file while it is held.
  std::vector<std::string> Names() const {
    std::vector<std::string> names = test::Listing(folder.path());
    std::erase(names, ".TabDelimJournal.txt.lock");
    return names;
  }

  test::TempDir folder;
  test::TempDir elsewhere;
  const std::string journal = folder / "journal.txt";
  const std::string output = folder / "TabDelimJournal.txt";
  const std::string ready = elsewhere / "ready";
};

// Each conversion first removes the new files that earlier runs left beside the output, a run
// killed in the middle of writing one among them, and only those: a conversion still writing
// its file keeps it, whatever else runs, and names merely like them stay: the bare prefix too
// (on Linux: Windows drops a name's last dot).
TEST_F(OtherConversionsTest, AKilledRunsNewFileGoesAtTheNextRunAndALiveOnesStays) {
  const std::vector<std::string> others = {".TabDelimJournal.txt.bak", ".TabDelimJournal.txt.12x",
                                           ".journal.txt.123", "TabDelimJournal.txt.123",
                                           ".TabDelimJournal.txt."};
  for (const std::string& name : others) test::WriteFile(folder / name, "not ours");
  test::WriteFile(folder / ".TabDelimJournal.txt.4711", "left by a run killed long ago");

  test::ChildProgram child("conversion_child", {"new-file", test::Utf8(folder.path()), ready});
  ASSERT_TRUE(child.Made(ready));
  std::string childs;
  for (const std::string& name : test::Listing(folder.path())) {
    if (name.starts_with(".TabDelimJournal.txt.") && name != ".TabDelimJournal.txt.4711" &&
        std::find(others.begin(), others.end(), name) == others.end()) {
      childs = name;
    }
  }
  ASSERT_FALSE(childs.empty());

  std::vector<std::string> expected = test::Listing(folder.path());
  std::erase(expected, ".TabDelimJournal.txt.4711");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "while the other conversion writes" : "after it was killed");
    test::ScriptedPlatform platform(journal);
    EXPECT_EQ(ConvertChosenJournal(platform, journal), ConvertOutcome::Completed);
    EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
    EXPECT_EQ(Names(), expected);
    if (run == 0) {
      EXPECT_EQ(std::filesystem::file_size(folder.path() / test::PathOf(childs)),
                kChildWrote.size());
      child.Kill();
      std::erase(expected, childs);
    }
  }
}

// One conversion of a folder at a time, across processes: a second one waits briefly, then
// asks; No leaves the folder as it was, and Yes once the first has ended converts.
TEST_F(OtherConversionsTest, ASecondConversionOfAFolderAsksUntilTheFirstHasEnded) {
  test::ChildProgram child("conversion_child", {"folder", test::Utf8(folder.path()), ready});
  ASSERT_TRUE(child.Made(ready));
  const std::string busy =
      Module1::RetryPrompt("TabDelimJournal.txt", Module1::os::FolderBusyError());
  const std::vector<std::string> untouched = {"TabDelimJournal.txt", "journal.txt"};

  // The wait before the question is about a second: a lower bound, which no slow machine
  // can break.
  test::ScriptedPlatform refused(journal);
  const auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration waited_for{};
  refused.answers = {
      {Module1::Answer::No, [&] { waited_for = std::chrono::steady_clock::now() - started; }}};
  EXPECT_EQ(ConvertChosenJournal(refused, journal), ConvertOutcome::Failed);
  EXPECT_GE(waited_for, std::chrono::milliseconds(950));
  ASSERT_EQ(refused.boxes.size(), 2u);
  EXPECT_EQ(refused.boxes[0].prompt, busy);
  EXPECT_EQ(refused.boxes[1].prompt, kCopyFailedNotice);
  EXPECT_EQ(test::ReadFile(output), kOldOutput);
  EXPECT_EQ(Names(), untouched);

  // While the conversion waits for the folder, the game saves its journal as most programs save,
  // a new file renamed over the old one: the journal converted is the one there after the Yes.
  const std::string saved = "<P>saved while the folder was held#<P>";
  test::ScriptedPlatform waited(journal);
  std::string output_while_asked;
  waited.answers = {{Module1::Answer::Yes, [&] {
                       output_while_asked = test::ReadFile(output);
                       test::WriteFile(folder / "journal.new", saved);
                       std::filesystem::rename(test::PathOf(folder / "journal.new"),
                                               test::PathOf(journal));
                       child.Kill();
                     }}};
  EXPECT_EQ(ConvertChosenJournal(waited, journal), ConvertOutcome::Completed);
  ASSERT_EQ(waited.boxes.size(), 2u);
  EXPECT_EQ(waited.boxes[0].prompt, busy);
  EXPECT_EQ(waited.boxes[1].prompt, kCompletedNotice);
  EXPECT_EQ(output_while_asked, kOldOutput);
  EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(saved));
  EXPECT_EQ(test::ReadFile(journal), saved);
  EXPECT_EQ(test::Listing(folder.path()), untouched);
}

// The sweep runs only once the folder is this conversion's: while another conversion holds it, a
// new file that looks left behind, as that conversion's does between its close and its rename,
// stays.
TEST_F(OtherConversionsTest, WhileAnotherConversionHoldsTheFolderNothingIsRemoved) {
  test::ChildProgram child("conversion_child", {"folder", test::Utf8(folder.path()), ready});
  ASSERT_TRUE(child.Made(ready));
  const std::string closed = folder / ".TabDelimJournal.txt.77";
  test::WriteFile(closed, "closed, about to be renamed");
  test::ScriptedPlatform refused(journal);
  EXPECT_EQ(ConvertChosenJournal(refused, journal), ConvertOutcome::Failed);
  EXPECT_EQ(test::ReadFile(closed), "closed, about to be renamed");
  EXPECT_EQ(test::ReadFile(output), kOldOutput);
}

// A journal named as a leftover new file is, as a user recovering a crashed run's file would
// choose it: it is converted and kept byte for byte, whatever other leftovers go.
TEST_F(OtherConversionsTest, AJournalNamedLikeALeftoverNewFileIsKept) {
  const std::string leftover = folder / ".TabDelimJournal.txt.42";
  test::WriteFile(leftover, kJournal);
  test::WriteFile(folder / ".TabDelimJournal.txt.43", "left by a run killed long ago");
  test::ScriptedPlatform platform(leftover);
  EXPECT_EQ(ConvertChosenJournal(platform, leftover), ConvertOutcome::Completed);
  EXPECT_EQ(test::ReadFile(leftover), kJournal);
  EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
  EXPECT_EQ(Names(), (std::vector<std::string>{".TabDelimJournal.txt.42", "TabDelimJournal.txt",
                                               "journal.txt"}));
}

// Two copies of the program converting one folder at the same moment take turns: the second
// waits for the first, or, should the first take longer than its wait, asks and is told No. The
// output is the whole conversion, never passes of the two interleaved.
TEST_F(OtherConversionsTest, TwoConversionsStartedTogetherTakeTurns) {
  std::string journal_text;
  while (journal_text.size() < (4 << 20)) journal_text += kJournal;
  test::WriteFile(journal, journal_text);
  const std::string busy =
      Module1::RetryPrompt("TabDelimJournal.txt", Module1::os::FolderBusyError()) + "\n";
  const std::string folder_name = test::Utf8(folder.path());
  const std::string reports[] = {elsewhere / "first", elsewhere / "second"};
  test::ChildProgram first("conversion_child", {"convert", folder_name, reports[0]});
  test::ChildProgram second("conversion_child", {"convert", folder_name, reports[1]});
  const int codes[] = {first.Finish(), second.Finish()};

  int completed = 0;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(reports[i]);
    const std::string asked = test::ReadFile(reports[i]);
    EXPECT_TRUE(codes[i] == 0 ? asked.empty() : codes[i] == 1 && asked == busy) << asked;
    completed += codes[i] == 0 ? 1 : 0;
  }
  EXPECT_GE(completed, 1);
  EXPECT_TRUE(test::ReadFile(output) == test::ReferenceConversion(journal_text));
  EXPECT_EQ(test::Listing(folder.path()),
            (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));
}

}  // namespace
