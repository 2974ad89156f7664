// A pass whose input, the working copy, is cut short by another program while the pass reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fault_injection.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;

// Another program cuts the working copy short right after the first pass has read its first
// piece. The pass must notice that it did not read the file whole, whether it found its text or
// not, and say so; Yes reads the file afresh and converts what it then holds.
TEST(ShortenedWorkingCopy, IsNoticedAndReadAfresh) {
  const std::string kNothingForPassOne = "Day 1</FONT><BR>\r\nMet the @guard# at the gate.<P>\r\n";
  // How much of the file stays: less than one piece, or all but the last few bytes.
  const std::function<off_t(off_t)> kWithinSecondPage = [](off_t) { return off_t{5000}; };
  const std::function<off_t(off_t)> kWithinLastPage = [](off_t size) { return size - 20; };
  const struct {
    const char* what;
    std::string journal;
    std::function<off_t(off_t)> kept;
  } cases[] = {
      {"the pass finds its text", kJournal, kWithinSecondPage},
      {"the pass finds nothing", kNothingForPassOne, kWithinSecondPage},
      {"the file loses its last bytes", kJournal, kWithinLastPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string journal;
    // Longer than two pieces, so that the pass reads it in three.
    while (journal.size() < 2 * Module1::kReadPiece + 4096) journal += c.journal;
    const off_t keep = c.kept(static_cast<off_t>(journal.size()));
    for (const Module1::Answer answer : {Module1::Answer::Yes, Module1::Answer::No}) {
      test::TempDir folder;
      test::WriteFile(folder / "journal.txt", journal);
      test::ScriptedPlatform platform(folder / "journal.txt");
      platform.answers = {answer};
      const std::string kept = journal.substr(0, static_cast<std::size_t>(keep));
      faults::Arm();
      faults::RewriteAfterRead("TabDelimJournal.txt", 1, kept);
      const ConvertOutcome outcome = RunConvertCommand(platform);
      faults::Disarm();

      ASSERT_GE(platform.boxes.size(), 2u);
      EXPECT_EQ(platform.boxes[0].prompt,
                "Error 5 processing file TabDelimJournal.txt\r\n"
                "The file was shortened while it was read\r\nTry again?");
      EXPECT_EQ(platform.boxes[0].buttons, Buttons::YesNoCancel);
      if (answer == Module1::Answer::Yes) {
        EXPECT_EQ(outcome, ConvertOutcome::Completed);
        EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), test::ReferenceConversion(kept));
      } else {
        EXPECT_EQ(outcome, ConvertOutcome::Failed);
        EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"),
                  test::ReferenceConversion(kept, 1));
      }
      EXPECT_EQ(test::ReadFile(folder / "journal.txt"), journal);
      EXPECT_EQ(test::Listing(folder.path()),
                (std::vector<std::string>{"TabDelimJournal.txt", "journal.txt"}));
    }
  }
}

}  // namespace
