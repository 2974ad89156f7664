#include <gtest/gtest.h>

#include "conversion/engine.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/test_support.hpp"

using Module1::Answer;
using Module1::PassResult;

namespace {

struct ReplaceCase {
  std::string name;
  std::string before;
  std::string find;
  std::string replace;
  std::string after;
  PassResult result;
};

// One pass over a file of its own that holds `before`, read `piece` bytes at a time: its result,
// the text it leaves, no question asked and nothing else left in the folder.
void ExpectThePass(const std::string& before, const std::string& find, const std::string& replace,
                   std::size_t piece, const std::string& after, PassResult result) {
  test::TempDir folder;
  const std::string path = folder / "file.txt";
  test::WriteFile(path, before);
  test::ScriptedAnswers user;

  EXPECT_EQ(test::ReplaceIn(path, find, replace, user.Ask(), piece), result);
  EXPECT_EQ(test::ReadFile(path), after);
  EXPECT_TRUE(user.prompts.empty());
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"file.txt"});
}

class ReplaceTable : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTable, RewritesTheFileAsExpected) {
  const ReplaceCase& row = GetParam();
  ExpectThePass(row.before, row.find, row.replace, Module1::kReadPiece, row.after, row.result);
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

    EXPECT_EQ(test::ReplaceIn(path, "#", "", user.Ask()), PassResult::Failed);
    ASSERT_EQ(user.prompts.size(), 1u);
    EXPECT_EQ(user.prompts[0], "Error 2 processing file missing.txt\r\n" +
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

  EXPECT_EQ(test::ReplaceIn(path, "#", "-", user.Ask()), PassResult::Replaced);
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

  EXPECT_EQ(test::ReplaceIn(path, "#", "", user.Ask()), PassResult::Failed);
  EXPECT_EQ(user.prompts.size(), 2u);
  EXPECT_EQ(user.prompts[0], "Error " + std::to_string(test::kFolderAsFile.number) +
                                 " processing file a-folder\r\n" + test::kFolderAsFile.description +
                                 "\r\nTry again?");
  EXPECT_EQ(test::OpenDescriptors(), open_before);
}

// A large file is searched and copied a piece at a time: a match that straddles the end of the
// first piece, or begins or ends right at it, is found all the same, and the text around it
// comes through whole.
TEST(ReplaceInFile, FindsMatchesWhereverTheyFallInALargeFile) {
  const std::size_t piece = Module1::kReadPiece;
  const std::string find = "</FONT><BR>";
  for (const std::size_t before_end : {std::size_t{0}, std::size_t{1}, std::size_t{5},
                                       find.size() - 1, find.size(), find.size() + 1}) {
    SCOPED_TRACE(before_end);
    std::string text(piece + (64 << 10), 'a');
    for (std::size_t i = 0; i < text.size(); i += 4093) text[i] = '<';
    const std::size_t at = piece - before_end;
    text.replace(at, find.size(), find);
    // Joined, not replaced in place: GCC 12 warns, wrongly, of overlapping copies (-Wrestrict).
    const std::string expected = text.substr(0, at) + "\t" + text.substr(at + find.size());
    test::TempDir folder;
    const std::string path = folder / "large.txt";
    test::WriteFile(path, text);
    test::ScriptedAnswers user;

    EXPECT_EQ(test::ReplaceIn(path, find, "\t", user.Ask()), PassResult::Replaced);
    EXPECT_TRUE(test::ReadFile(path) == expected);
    EXPECT_EQ(test::ReplaceIn(path, find, "\t", user.Ask()), PassResult::NothingToReplace);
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

  EXPECT_EQ(test::ReplaceIn(path, "#", "", user.Ask()), PassResult::Replaced);
  EXPECT_EQ(std::filesystem::file_size(test::PathOf(path)), size - 2);
  std::ifstream in(test::PathOf(path), std::ios::binary);
  in.seekg(-2, std::ios::end);
  std::string tail(2, '?');
  in.read(tail.data(), 2);
  EXPECT_EQ(tail, "\0@"s);
}

std::string Times(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Each copy of `find` after a gap one byte longer than the one before, from none to 20 bytes:
// a search must cross pieces with nothing in them, and its matches fall at every place in one.
std::string AfterGapsOfEveryLength(const std::string& find) {
  std::string text;
  for (std::size_t gap = 0; gap <= 20; ++gap) text += std::string(gap, '-') + find;
  return text;
}

// A search text 42 bytes long: more than five pieces of 8.
const std::string kLongFind = "<" + Times("ab", 20) + ">";

struct PieceCase {
  std::string name;
  std::size_t piece;
  std::string before;
  std::string find;
  std::string replace;
  PassResult result;
};

class PieceTable : public testing::TestWithParam<PieceCase> {};

// With pieces of a few bytes, small files cross many of them and search texts are shorter
// than one, as long as one, or longer than many: every pass ends and leaves the reference's text.
TEST_P(PieceTable, EndsAndMatchesTheReference) {
  const PieceCase& row = GetParam();
  ExpectThePass(row.before, row.find, row.replace, row.piece,
                test::ReferenceReplace(row.before, row.find, row.replace), row.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PieceTable,
    testing::Values(
        PieceCase{"ShorterThanAPieceAfterGaps", 8, AfterGapsOfEveryLength("<P>"), "<P>", "\r",
                  PassResult::Replaced},
        PieceCase{"AsLongAsAPieceAfterGaps", 8, AfterGapsOfEveryLength("<abcdef>"), "<abcdef>", "",
                  PassResult::Replaced},
        PieceCase{"OneLongerThanAPieceAfterGaps", 8, AfterGapsOfEveryLength("<abcdefg>"),
                  "<abcdefg>", "[]", PassResult::Replaced},
        PieceCase{"ManyPiecesLongAfterGaps", 8, AfterGapsOfEveryLength(kLongFind), kLongFind, "#",
                  PassResult::Replaced},
        // On two boundaries, straddling the third, a near miss, and last in the file.
        PieceCase{"AsLongAsAPiece", 8, "<abcdef><abcdef>x<abcdef>..<abcdeg><abcdef>", "<abcdef>",
                  "[]", PassResult::Replaced},
        PieceCase{"OneLongerThanAPiece", 8, "<abcdefg><abcdefg>x<abcdefg>..<abcdefh><abcdefg>",
                  "<abcdefg>", "[]", PassResult::Replaced},
        PieceCase{"ManyPiecesLong", 8,
                  "x" + kLongFind + kLongFind + Times("ab", 30) + "<" + Times("ab", 19) + ">" +
                      "<" + Times("ab", 21) + ">yy" + kLongFind,
                  kLongFind, "#", PassResult::Replaced},
        PieceCase{"FirstByteOnlyAtTheEnd", 8, Times("ab", 40) + "<", kLongFind, "#",
                  PassResult::NothingToReplace},
        // Runs of the same byte, shorter and longer than a piece: matches never overlap.
        PieceCase{"RunShorterThanAPieceDoesNotOverlap", 8, std::string(100, 'a'), "aaa", "b",
                  PassResult::Replaced},
        PieceCase{"RunLongerThanAPieceDoesNotOverlap", 8, std::string(100, 'a'),
                  std::string(9, 'a'), "b", PassResult::Replaced},
        PieceCase{"RunManyPiecesLongDoesNotOverlap", 8, std::string(100, 'a') + "b",
                  std::string(30, 'a'), "", PassResult::Replaced},
        // Long runs of nearly the search text before each match.
        PieceCase{"PeriodicNearMisses", 4,
                  Times("ab", 40) + "c" + Times("ab", 5) + "c" + Times("ab", 6) + "cab",
                  Times("ab", 6) + "c", "|", PassResult::Replaced},
        PieceCase{"NothingInManyPieces", 8,
                  Times("<" + std::string(29, '-') + ">", 30) + std::string(29, '-') + ">",
                  "<" + std::string(30, '-') + ">", "", PassResult::NothingToReplace},
        // Matches that end where a piece ends, the last one with the file.
        PieceCase{"EndsOnPieceBoundaries", 8, "abcd<0123456789>xxxxxxxxxxxx<0123456789>",
                  "<0123456789>", "", PassResult::Replaced},
        PieceCase{"TheFileIsOneMatch", 8, Times("xy", 12), Times("xy", 12), "",
                  PassResult::Replaced},
        PieceCase{"FileShorterThanAPiece", 64, "a<P>b<P>", "<P>", "\r\n", PassResult::Replaced},
        PieceCase{"SearchTextLongerThanTheFile", 4, "abcdefghi", "abcdefghij", "",
                  PassResult::NothingToReplace},
        PieceCase{"PieceOfOneByte", 1, "<P><P>x<P\0<P>"s, "<P>", "[para]", PassResult::Replaced},
        PieceCase{"PieceOfNoBytesIsOne", 0, "a#b##", "##", "-", PassResult::Replaced}),
    [](const testing::TestParamInfo<PieceCase>& info) { return info.param.name; });

// At the program's own piece, a search text one byte longer than it, in a file a little over
// one piece: a pass that finds nothing ends, and one that finds it replaces it.
TEST(ReplaceInFile, FindsASearchTextLongerThanTheProgramsPiece) {
  const std::size_t piece = Module1::kReadPiece;
  const std::size_t mebibyte = std::size_t{1} << 20;
  std::string find(piece + 1, '-');
  find.front() = '<';
  find.back() = '>';
  std::string text(piece + 2 * mebibyte, '-');
  // Beginnings that come to nothing, every MiB.
  for (std::size_t i = 0; i < text.size(); i += mebibyte) text[i] = '<';
  const std::size_t at = mebibyte + 5;
  text.replace(at, find.size(), find);
  std::string expected = text;
  expected.replace(at, find.size(), "\t");
  test::TempDir folder;
  const std::string path = folder / "large.txt";
  test::WriteFile(path, text);
  test::ScriptedAnswers user;

  std::string absent = find;
  absent.back() = ')';
  EXPECT_EQ(test::ReplaceIn(path, absent, "\t", user.Ask()), PassResult::NothingToReplace);
  EXPECT_EQ(test::ReplaceIn(path, find, "\t", user.Ask()), PassResult::Replaced);
  EXPECT_TRUE(test::ReadFile(path) == expected);
  EXPECT_TRUE(user.prompts.empty());
}

}  // namespace
