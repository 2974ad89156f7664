#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "conversion/engine.hpp"
#include "tests/support/child_process_posix.hpp"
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

TEST(ReplaceInFile, LeavesAFileWithoutTheTextUntouched) {
  test::TempDir folder;
  const std::string path = folder / "file.txt";
  test::WriteFile(path, "no markers here\r\n");
  const struct stat before = test::Status(path);
  test::ScriptedAnswers user;

  EXPECT_EQ(ReplaceInFile(path, "#", "", user.Ask()), PassResult::NothingToReplace);
  const struct stat after = test::Status(path);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(ReplaceInFile, KeepsThePermissionBitsOfTheFileItReplaces) {
  test::TempDir folder;
  const std::string path = folder / "file.txt";
  test::WriteFile(path, "a#b");
  ::chmod(path.c_str(), 0604);
  test::ScriptedAnswers user;

  EXPECT_EQ(ReplaceInFile(path, "#", "", user.Ask()), PassResult::Replaced);
  EXPECT_EQ(test::Status(path).st_mode & 07777, 0604u);
}

TEST(ReplaceInFile, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  test::TempDir folder;
  const std::string elsewhere = folder / "elsewhere.txt";
  const std::string path = folder / "file.txt";
  test::WriteFile(elsewhere, "a#b");
  std::filesystem::create_symlink(elsewhere, path);
  test::ScriptedAnswers user;

  EXPECT_EQ(ReplaceInFile(path, "#", "", user.Ask()), PassResult::Replaced);
  EXPECT_EQ(test::ReadFile(elsewhere), "a#b");
  EXPECT_TRUE(S_ISREG(test::Status(path).st_mode));
  EXPECT_EQ(test::ReadFile(path), "ab");
}

TEST(ReplaceInFile, MissingFilePromptsWithNumberPathAndDescription) {
  for (const Answer answer : {Answer::No, Answer::Cancel}) {
    test::TempDir folder;
    const std::string path = folder / "missing.txt";
    test::ScriptedAnswers user;
    user.replies = {{answer}};

    EXPECT_EQ(ReplaceInFile(path, "#", "", user.Ask()), PassResult::Failed);
    ASSERT_EQ(user.prompts.size(), 1u);
    EXPECT_EQ(user.prompts[0],
              "Error 2 processing file " + path + "\r\nNo such file or directory\r\nTry again?");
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
  std::filesystem::create_directory(path);
  const int open_before = test::OpenDescriptors();
  test::ScriptedAnswers user;
  user.replies = {{Answer::Yes}, {Answer::No}};

  EXPECT_EQ(ReplaceInFile(path, "#", "", user.Ask()), PassResult::Failed);
  EXPECT_EQ(user.prompts.size(), 2u);
  EXPECT_EQ(user.prompts[0],
            "Error 21 processing file " + path + "\r\nIs a directory\r\nTry again?");
  EXPECT_EQ(test::OpenDescriptors(), open_before);
}

// Runs one pass in a child process under the limit that `limit` sets, so that the limit hits
// only the pass under test; answers No and gives back the prompts, one a line.
std::string PromptsOfAPassInAChild(const std::function<void()>& limit, const std::string& path,
                                   const std::string& find, const std::string& replace) {
  return test::InAChild([&] {
    limit();
    test::ScriptedAnswers user;
    if (ReplaceInFile(path, find, replace, user.Ask()) != PassResult::Failed) {
      return std::string("the pass did not fail");
    }
    std::string prompts;
    for (const std::string& prompt : user.prompts) prompts += prompt + "\n";
    return prompts;
  });
}

TEST(ReplaceInFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
  test::TempDir folder;
  const std::string path = folder / "file.txt";
  const std::string original(64 * 1024, 'x');
  test::WriteFile(path, original);

  const auto limit_file_size = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100 * 1024, 100 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };

  EXPECT_EQ(PromptsOfAPassInAChild(limit_file_size, path, "x", "xx"),
            "Error 27 processing file " + path + "\r\nFile too large\r\nTry again?\n");
  EXPECT_EQ(test::ReadFile(path), original);
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"file.txt"});
}

// With the table of open files full, not even the file to read can be opened.
TEST(ReplaceInFile, AFullTableOfOpenFilesIsReported) {
  test::TempDir folder;
  const std::string path = folder / "file.txt";
  test::WriteFile(path, "a#b");
  const auto fill_the_table = [] {
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    const rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  };

  EXPECT_EQ(PromptsOfAPassInAChild(fill_the_table, path, "#", ""),
            "Error 24 processing file " + path + "\r\nToo many open files\r\nTry again?\n");
  EXPECT_EQ(test::ReadFile(path), "a#b");
}

// Sizes past 2 GiB must not wrap: a sparse file keeps the test cheap on disk until it is
// rewritten.
TEST(ReplaceInFile, HandlesFilesOfTwoGibibytesAndMore) {
  test::TempDir folder;
  const std::string path = folder / "big.txt";
  const std::uintmax_t size = (std::uintmax_t{2} << 30) + 3;
  { std::ofstream(path, std::ios::binary) << "#"; }
  std::filesystem::resize_file(path, size - 2);
  { std::ofstream(path, std::ios::binary | std::ios::app) << "@#"; }
  test::ScriptedAnswers user;

  EXPECT_EQ(ReplaceInFile(path, "#", "", user.Ask()), PassResult::Replaced);
  EXPECT_EQ(std::filesystem::file_size(path), size - 2);
  std::ifstream in(path, std::ios::binary);
  in.seekg(-2, std::ios::end);
  std::string tail(2, '?');
  in.read(tail.data(), 2);
  EXPECT_EQ(tail, "\0@"s);
}

}  // namespace
