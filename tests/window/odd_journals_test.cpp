// Journals whose content or name is odd.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"

namespace {

using namespace std::string_literals;

// Converts journals with unusual content or unusual names and compares each result with the
// reference conversion of the same bytes. Each round writes a journal, runs the command through a
// scripted platform and reads TabDelimJournal.txt from the journal's folder. The content test also
// checks that the journal itself is unchanged.
const std::string& kJournal = test::kSampleJournal;

class OddJournalsTest : public testing::Test {
 protected:
  test::TempDir folder;
};

TEST_F(OddJournalsTest, OddContentConvertsLikeAnyOther) {
  std::string every_byte;
  // The counter is an int because a char could not reach 256; the string gets each byte value
  // once, NUL and both line-end characters included.
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  // The s suffix keeps the NULs: "\0<P>\0"s is 5 bytes long, where a plain literal would end at
  // its first NUL and repeat the empty case.
  const std::string rows[] = {"",
                              "#",
                              "x",
                              every_byte,
                              std::string(1000, '\n'),
                              "@#@#\n@@##",
                              "\0<P>\0"s,
                              "<P><P><P>",
                              "</FONT><BR></FONT><BR>"};
  for (const std::string& content : rows) {
    const std::string journal = folder / "journal.txt";
    test::WriteFile(journal, content);
    test::ScriptedPlatform platform(journal);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
    EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), test::ReferenceConversion(content));
    EXPECT_EQ(test::ReadFile(journal), content);
  }
}

// The last name, "Дневник 日記.txt", has no place in any single-byte code page of Windows.
TEST_F(OddJournalsTest, OddNamesAreTakenAsTheyAre) {
  for (const std::string name :
       {"-journal.txt", "my journal.txt", "caf\xc3\xa9.txt",
        "\xd0\x94\xd0\xbd\xd0\xb5\xd0\xb2\xd0\xbd\xd0\xb8\xd0\xba \xe6\x97\xa5\xe8\xa8\x98.txt"}) {
    // The folder's name is odd too, as in "-my journal.txt folder", and having one per name keeps
    // the outputs, which share a fixed name, apart.
    const std::string subfolder = folder / ("-" + name + " folder");
    std::filesystem::create_directory(test::PathOf(subfolder));
    const std::string journal = subfolder + "/" + name;
    test::WriteFile(journal, kJournal);
    test::ScriptedPlatform platform(journal);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed) << name;
    EXPECT_EQ(test::ReadFile(subfolder + "/TabDelimJournal.txt"),
              test::ReferenceConversion(kJournal));
  }
}

// A journal named as one of the hidden files a conversion keeps beside its output (its lock,
// the probe of a game's folder, a new file waiting to take the output's place) is the player's
// all the same: converted, kept byte for byte, and nothing else left in its folder.
TEST_F(OddJournalsTest, AJournalNamedAsAConversionsOwnHiddenFileIsKept) {
  for (const std::string name :
       {".TabDelimJournal.txt.lock", ".TabDelimJournal.txt.probe", ".TabDelimJournal.txt.42"}) {
    const std::string subfolder = folder / name.substr(1);
    std::filesystem::create_directory(test::PathOf(subfolder));
    const std::string journal = subfolder + "/" + name;
    test::WriteFile(journal, kJournal);
    test::ScriptedPlatform platform(journal);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed) << name;
    EXPECT_EQ(test::ReadFile(journal), kJournal) << name;
    EXPECT_EQ(test::ReadFile(subfolder + "/TabDelimJournal.txt"),
              test::ReferenceConversion(kJournal))
        << name;
    std::vector<std::string> expected = {name, "TabDelimJournal.txt"};
    EXPECT_EQ(test::Listing(test::PathOf(subfolder)), expected) << name;
  }
}

}  // namespace
