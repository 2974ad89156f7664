#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_support.hpp"
#include "window/journal_drop.hpp"

namespace {

// A name is bytes, and a link is followed, as the file layer takes them; what reading could
// block on, or never end, is refused before anything is read.
TEST(JournalDropLinux, NamesAreBytesLinksAreFollowedAndPipesAndDevicesRefused) {
  test::TempDir folder;
  const std::string journal = folder / "journal.txt";
  test::WriteFile(journal, "Day 1<P>");
  test::WriteFile(folder / "\xff\xfe name", "Day 1<P>");
  std::filesystem::create_symlink(test::PathOf(journal), test::PathOf(folder / "to-journal"));
  std::filesystem::create_directory_symlink(folder.path(), test::PathOf(folder / "to-folder"));
  std::filesystem::create_symlink(test::PathOf(folder / "gone"), test::PathOf(folder / "dangling"));
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  const struct {
    std::string item;
    bool taken;
  } rows[] = {
      {folder / "\xff\xfe name", true}, {folder / "to-journal", true},
      {folder / "to-folder", false},    {folder / "dangling", false},
      {folder / "pipe", false},         {"/dev/null", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(JournalOfDrop({row.item}), row.taken ? row.item : "") << row.item;
  }
}

}  // namespace
