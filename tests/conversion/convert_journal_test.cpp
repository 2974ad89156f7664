/*
 * Runs the whole conversion on a real file in a temporary folder and checks the bytes left, the
 * questions asked and the folder's contents. The tests write the work file or leave it missing,
 * and scripted answers stand in for the user.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "conversion/engine.hpp"
#include "tests/support/test_support.hpp"

using Module1::Answer;
using Module1::ConvertJournal;

namespace {

class ConvertJournalTest : public testing::Test {
 protected:
  // A conversion of its own for each run, as the convert command makes one.
  bool ConvertWork() {
    Module1::Conversion conversion(test::Utf8(folder.path()), "TabDelimJournal.txt");
    return ConvertJournal(conversion, user.Ask());
  }

  std::string Convert(const std::string& journal) {
    test::WriteFile(work, journal);
    EXPECT_TRUE(ConvertWork());
    EXPECT_TRUE(user.prompts.empty());
    return test::ReadFile(work);
  }

  test::TempDir folder;
  // Initialized from folder, so it must stay declared after it.
  const std::string work = folder / "TabDelimJournal.txt";
  test::ScriptedAnswers user;
};

// The closing font tag with its break becomes one tab and the P tag a carriage return, while line
// feeds vanish: P, CR, LF ends as two CRs.
TEST_F(ConvertJournalTest, WorkedExample) {
  EXPECT_EQ(Convert("<FONT COLOR=\"9F0000\">Day 1</FONT><BR>\r\n"
                    "Met the @guard# at the gate.<P>\r\n"),
            "Day 1\t\rMet the guard at the gate.\r\r");
}

// Only exact text matches: another colour or lower case keeps a tag, and a closing font tag needs
// its break directly behind it.
TEST_F(ConvertJournalTest, MarkupThatStays) {
  const struct {
    std::string journal;
    std::string converted;
  } rows[] = {
      {"<FONT COLOR=\"00007F\">Night</FONT><BR>", "<FONT COLOR=\"00007F\">Night\t"},
      {"<font color=\"9F0000\">a</font><br>b<p>", "<font color=\"9F0000\">a</font><br>b<p>"},
      {"a</FONT> <BR>b<BR>c</FONT>", "a</FONT> <BR>b<BR>c</FONT>"},
      {"<B>bold</B><I>x</I>", "<B>bold</B><I>x</I>"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Convert(row.journal), row.converted) << row.journal;
  }
}

// A marker or line break inside a tag hides that tag from the pass that runs before the
// marker's pass; run in another order, these tags would be converted.
TEST_F(ConvertJournalTest, PassesRunInTheirOrder) {
  EXPECT_EQ(Convert("<FONT COLOR=\"9F0000\"@>a</FONT><BR#>b<P\n>c<@P>"),
            "<FONT COLOR=\"9F0000\">a</FONT><BR>b<P>c<P>");
}

TEST_F(ConvertJournalTest, AJournalWithNothingToConvertIsNeverRewritten) {
  test::WriteFile(work, "plain text\r");
  // An hour back, so a rewrite would show; whole seconds, so equality does not hang on the file
  // system's finer precision.
  const std::filesystem::file_time_type earlier = std::chrono::floor<std::chrono::seconds>(
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  std::filesystem::last_write_time(test::PathOf(work), earlier);

  EXPECT_TRUE(ConvertWork());
  EXPECT_EQ(std::filesystem::last_write_time(test::PathOf(work)), earlier);
  EXPECT_EQ(test::ReadFile(work), "plain text\r");
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"TabDelimJournal.txt"});
}

TEST_F(ConvertJournalTest, AMissingWorkFilePromptsOncePerPass) {
  EXPECT_FALSE(ConvertWork());
  EXPECT_EQ(user.prompts.size(), 6u);
  EXPECT_TRUE(test::Listing(folder.path()).empty());
}

TEST_F(ConvertJournalTest, AFailedPassDoesNotStopTheOthersButIsReported) {
  // Two passes are given up; the third retries on the file its answer just wrote. The font tag
  // stays because its pass is over, while the P tag, marker and line feed still go.
  user.replies = {{Answer::No},
                  {Answer::No},
                  {Answer::Yes, [&] { test::WriteFile(work, "<FONT COLOR=\"9F0000\">a<P>#\n"); }}};

  EXPECT_FALSE(ConvertWork());
  EXPECT_EQ(user.prompts.size(), 3u);
  EXPECT_EQ(test::ReadFile(work), "<FONT COLOR=\"9F0000\">a\r");
}

}  // namespace
