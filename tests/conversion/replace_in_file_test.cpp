#include <gtest/gtest.h>

#include "conversion/engine.hpp"
#include "tests/support/test_support.hpp"

using Module1::Answer;
using Module1::PassResult;
using Module1::ReplaceInFile;

namespace {

struct ReplaceCase {
  std::string name;
  std::string before;
  std::string find;
  std::string replace;
  std::string after;
  PassResult result;
};

class ReplaceTable : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTable, RewritesTheFileAsExpected) {
  const ReplaceCase& row = GetParam();
  test::TempDir folder;
  const std::string path = folder / "file.txt";
  test::WriteFile(path, row.before);
  test::ScriptedAnswers user;

  EXPECT_EQ(ReplaceInFile(path, row.find, row.replace, user.Ask()), row.result);
  EXPECT_EQ(test::ReadFile(path), row.after);
  EXPECT_TRUE(user.prompts.empty());
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"file.txt"});
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTable,
    testing::Values(
        ReplaceCase{"AdjacentMarkersAllGo", "a##b#", "#", "", "ab", PassResult::Replaced},
        ReplaceCase{"InsertedTextIsNotScannedAgain", "xax", "x", "xx", "xxaxx",
                    PassResult::Replaced},
        ReplaceCase{"MatchesDoNotOverlap", "aaaaa", "aa", "b", "bba", PassResult::Replaced},
        ReplaceCase{"CaseMatters", "<p>x<P>", "<P>", "\r", "<p>x\r", PassResult::Replaced},
        ReplaceCase{"LowerCaseOnlyIsNothing", "<p>x<br>", "<P>", "\r", "<p>x<br>",
                    PassResult::NothingToReplace},
        ReplaceCase{"WholeFileGoes", "abcabc", "abc", "", "", PassResult::Replaced},
        ReplaceCase{"NulAndHighBytesAreKept", "\0\xff#\x80\0"s, "#", "", "\0\xff\x80\0"s,
                    PassResult::Replaced},
        ReplaceCase{"LongerReplacementGrows", "<P><P>", "<P>", "[para]", "[para][para]",
                    PassResult::Replaced},
        ReplaceCase{"EmptyFile", "", "#", "", "", PassResult::NothingToReplace},
        ReplaceCase{"EmptySearchFindsNothing", "abc", "", "x", "abc",
                    PassResult::NothingToReplace}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

TEST(ReplaceInFile, MissingFilePromptsWithNumberPathAndDescription) {
  for (const Answer answer : {Answer::No, Answer::Cancel}) {
    test::TempDir folder;
    const std::string path = folder / "missing.txt";
    test::ScriptedAnswers user;
    user.replies = {{answer}};

    EXPECT_EQ(ReplaceInFile(path, "#", "", user.Ask()), PassResult::Failed);
    ASSERT_EQ(user.prompts.size(), 1u);
    EXPECT_EQ(user.prompts[0], "Error 2 processing file " + path + "\r\n" +
                                   test::kMissingFile.description + "\r\nTry again?");
    EXPECT_EQ(user.titles[0], "KelthavenJournalParser");
    EXPECT_TRUE(test::Listing(folder.path()).empty());
  }
}

TEST(ReplaceInFile, YesAfterTheCauseIsGoneCompletesThePass) {
  test::TempDir folder;
  const std::string path = folder / "late.txt";
  test::ScriptedAnswers user;
  user.replies = {{Answer::Yes}, {Answer::Yes, [&] { test::WriteFile(path, "x#y"); }}};

  EXPECT_EQ(ReplaceInFile(path, "#", "-", user.Ask()), PassResult::Replaced);
  EXPECT_EQ(user.prompts.size(), 2u);
  EXPECT_EQ(test::ReadFile(path), "x-y");
}

TEST(ReplaceInFile, AnAbandonedPassHoldsNoDescriptor) {
  test::TempDir folder;
  const std::string path = folder / "a-folder";
  std::filesystem::create_directory(test::PathOf(path));
  const int open_before = test::OpenDescriptors();
  test::ScriptedAnswers user;
  user.replies = {{Answer::Yes}, {Answer::No}};

  EXPECT_EQ(ReplaceInFile(path, "#", "", user.Ask()), PassResult::Failed);
  EXPECT_EQ(user.prompts.size(), 2u);
  EXPECT_EQ(user.prompts[0], "Error " + std::to_string(test::kFolderAsFile.number) +
                                 " processing file " + path + "\r\n" +
                                 test::kFolderAsFile.description + "\r\nTry again?");
  EXPECT_EQ(test::OpenDescriptors(), open_before);
}

// A large file is searched and copied in stretches, and what has been read is let go of: a match
// that straddles the end of the first stretch, or begins or ends right at it, is found all the
// same, and the text around it comes through whole.
TEST(ReplaceInFile, FindsMatchesWhereverTheyFallInALargeFile) {
  const std::size_t stretch = Module1::kDropStretch;
  const std::string find = "</FONT><BR>";
  for (const std::size_t before_end : {std::size_t{0}, std::size_t{1}, std::size_t{5},
                                       find.size() - 1, find.size(), find.size() + 1}) {
    SCOPED_TRACE(before_end);
    std::string text(stretch + (64 << 10), 'a');
    for (std::size_t i = 0; i < text.size(); i += 4093) text[i] = '<';
    const std::size_t at = stretch - before_end;
    text.replace(at, find.size(), find);
    std::string expected = text;
    expected.replace(at, find.size(), "\t");
    test::TempDir folder;
    const std::string path = folder / "large.txt";
    test::WriteFile(path, text);
    test::ScriptedAnswers user;

    EXPECT_EQ(ReplaceInFile(path, find, "\t", user.Ask()), PassResult::Replaced);
    EXPECT_TRUE(test::ReadFile(path) == expected);
    EXPECT_EQ(ReplaceInFile(path, find, "\t", user.Ask()), PassResult::NothingToReplace);
    EXPECT_TRUE(user.prompts.empty());
  }
}

// Sizes past 2 GiB must not wrap: a sparse file keeps the test cheap on disk until it is
// rewritten.
TEST(ReplaceInFile, HandlesFilesOfTwoGibibytesAndMore) {
  test::TempDir folder;
  const std::string path = folder / "big.txt";
  const std::uintmax_t size = (std::uintmax_t{2} << 30) + 3;
  { std::ofstream(test::PathOf(path), std::ios::binary) << "#"; }
  std::filesystem::resize_file(test::PathOf(path), size - 2);
  { std::ofstream(test::PathOf(path), std::ios::binary | std::ios::app) << "@#"; }
  test::ScriptedAnswers user;

  EXPECT_EQ(ReplaceInFile(path, "#", "", user.Ask()), PassResult::Replaced);
  EXPECT_EQ(std::filesystem::file_size(test::PathOf(path)), size - 2);
  std::ifstream in(test::PathOf(path), std::ios::binary);
  in.seekg(-2, std::ios::end);
  std::string tail(2, '?');
  in.read(tail.data(), 2);
  EXPECT_EQ(tail, "\0@"s);
}

}  // namespace
