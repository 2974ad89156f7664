// What only POSIX systems have: inodes, permission bits, symbolic links, resource limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>

#include "conversion/engine.hpp"
#include "tests/support/child_process_linux.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/test_support_linux.hpp"

using Module1::PassResult;

namespace {

TEST(ReplaceInFile, KeepsThePermissionBitsOfTheFileItReplaces) {
  test::TempDir folder;
  const std::string path = folder / "file.txt";
  test::WriteFile(path, "a#b");
  ::chmod(path.c_str(), 0604);
  test::ScriptedAnswers user;

  EXPECT_EQ(test::ReplaceIn(path, "#", "", user.Ask()), PassResult::Replaced);
  EXPECT_EQ(test::Status(path).st_mode & 07777, 0604u);
}

// The set-user-ID, set-group-ID and sticky bits of the file replaced are not carried over: the
// new file is text, never a program to run with another's rights.
TEST(ReplaceInFile, DropsTheSetIdAndStickyBits) {
  for (const mode_t mode : {06755, 04700, 02644, 01666}) {
    SCOPED_TRACE(mode);
    test::TempDir folder;
    const std::string path = folder / "file.txt";
    test::WriteFile(path, "a#b");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(test::Status(path).st_mode & 07777, mode);
    test::ScriptedAnswers user;

    EXPECT_EQ(test::ReplaceIn(path, "#", "", user.Ask()), PassResult::Replaced);
    EXPECT_EQ(test::Status(path).st_mode & 07777, mode & 0777u);
    EXPECT_EQ(test::ReadFile(path), "ab");
  }
}

// Read-only is judged by the file's own mode, which root, who may write it anyway, respects.
TEST(ReplaceInFile, LeavesAFileWithoutWriteBitsAlone) {
  for (const mode_t mode : {0444, 0400, 0555, 0000}) {
    SCOPED_TRACE(mode);
    test::TempDir folder;
    const std::string path = folder / "file.txt";
    test::WriteFile(path, "a#b");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    test::ScriptedAnswers user;

    EXPECT_EQ(test::ReplaceIn(path, "#", "", user.Ask()), PassResult::Failed);
    EXPECT_EQ(user.prompts, std::vector<std::string>{"Error 13 processing file file.txt"
                                                     "\r\nPermission denied\r\nTry again?"});
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(test::ReadFile(path), "a#b");
    EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"file.txt"});
  }
}

TEST(ReplaceInFile, ReplacesASymbolicLinkInsteadOfWritingThroughIt) {
  test::TempDir folder;
  const std::string elsewhere = folder / "elsewhere.txt";
  const std::string path = folder / "file.txt";
  test::WriteFile(elsewhere, "a#b");
  std::filesystem::create_symlink(elsewhere, path);
  test::ScriptedAnswers user;

  EXPECT_EQ(test::ReplaceIn(path, "#", "", user.Ask()), PassResult::Replaced);
  EXPECT_EQ(test::ReadFile(elsewhere), "a#b");
  EXPECT_TRUE(S_ISREG(test::Status(path).st_mode));
  EXPECT_EQ(test::ReadFile(path), "ab");
}

// Runs one pass in a child process under the limit that `limit` sets, so that the limit hits
// only the pass under test; answers No and gives back the prompts, one a line.
std::string PromptsOfAPassInAChild(const std::function<void()>& limit, const std::string& path,
                                   const std::string& find, const std::string& replace) {
  return test::InAChild([&] {
    limit();
    test::ScriptedAnswers user;
    if (test::ReplaceIn(path, find, replace, user.Ask()) != PassResult::Failed) {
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
            "Error 27 processing file file.txt\r\nFile too large\r\nTry again?\n");
  EXPECT_EQ(test::ReadFile(path), original);
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"file.txt"});
}

// With the table of open files full, not even the file's folder can be opened.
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
            "Error 24 processing file " + folder.path().string() +
                "\r\nToo many open files\r\nTry again?\n");
  EXPECT_EQ(test::ReadFile(path), "a#b");
}

// The bytes this process had read through read calls, as the kernel counts them, before this
// call's own reads, which are left out of the count at the next call.
std::uint64_t BytesReadSoFar() {
  static std::uint64_t own_reads = 0;
  const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  std::string text;
  std::array<char, 4096> buffer{};
  ssize_t got = 0;
  while (fd >= 0 && (got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  if (fd >= 0) ::close(fd);
  const std::size_t at = text.find("rchar: ");
  if (at == std::string::npos) ADD_FAILURE() << "no rchar in /proc/self/io";
  const std::uint64_t counted =
      at == std::string::npos ? 0 : std::stoull(text.substr(at + 7)) - own_reads;
  own_reads += text.size();
  return counted;
}

// A pass reads its file once, piece by piece, when it finds nothing and when its first match
// lies in the first piece; only when it lies further on are the pieces up to it read again.
TEST(ReplaceInFile, ReadsItsFileOnceUnlessItsFirstMatchLiesPastTheFirstPiece) {
  constexpr std::size_t kPiece = 64;
  const std::string plain(10 * kPiece, 'x');
  const struct {
    std::string name;
    std::string before;
    std::string find;
    std::uint64_t read_again;
  } rows[] = {
      {"nothing to replace", plain, "#", 0},
      {"a match in the first piece", "#" + plain, "#", 0},
      {"a match across the first two pieces", plain.substr(0, kPiece - 1) + "@#" + plain, "@#",
       2 * kPiece},
      {"a first match in the fourth piece", plain.substr(0, 3 * kPiece) + "#" + plain, "#",
       4 * kPiece},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::TempDir folder;
    const std::string path = folder / "file.txt";
    test::WriteFile(path, row.before);
    test::ScriptedAnswers user;

    const std::uint64_t before = BytesReadSoFar();
    test::ReplaceIn(path, row.find, "", user.Ask(), kPiece);
    EXPECT_EQ(BytesReadSoFar() - before, row.before.size() + row.read_again);
  }
}

// Six passes that find nothing leave the very file in place, to the nanosecond of its time.
TEST(ConvertJournal, AJournalWithNothingToConvertStaysOnItsInode) {
  test::TempDir folder;
  const std::string work = folder / "TabDelimJournal.txt";
  test::WriteFile(work, "plain text\r");
  const struct stat before = test::Status(work);
  test::ScriptedAnswers user;

  Module1::Conversion conversion(folder.path().string(), "TabDelimJournal.txt");
  EXPECT_TRUE(Module1::ConvertJournal(conversion, user.Ask()));
  const struct stat after = test::Status(work);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

}  // namespace
