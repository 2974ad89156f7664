#include "window/journal_drop.hpp"

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

namespace {

// What a drop on the window may bring: one regular file, taken as the dialog's choice; anything
// else is refused, whatever else it holds.
TEST(JournalDrop, OneRegularFileIsTakenAndEverythingElseRefused) {
  test::TempDir folder;
  const std::string journal = folder / "caf\xc3\xa9 journal.txt";
  const std::string other = folder / "other.txt";
  const std::string subfolder = folder / "a-folder";
  test::WriteFile(journal, "Day 1<P>");
  test::WriteFile(other, "");
  std::filesystem::create_directory(test::PathOf(subfolder));
  const struct {
    const char* name;
    std::vector<std::string> items;
    std::string taken;
  } rows[] = {
      {"one journal", {journal}, journal},
      {"an empty file", {other}, other},
      {"nothing", {}, ""},
      {"a folder", {subfolder}, ""},
      {"two files", {journal, other}, ""},
      {"the same file twice", {journal, journal}, ""},
      {"a file that is gone", {folder / "missing.txt"}, ""},
      {"no local file", {""}, ""},
      {"a file and something else", {journal, ""}, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(JournalOfDrop(row.items), row.taken) << row.name;
  }
}

}  // namespace
