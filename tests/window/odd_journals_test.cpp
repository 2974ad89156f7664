// Links where the output or the journal should be, and journals that are odd or hostile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "window/convert_command.hpp"

namespace {

using namespace std::string_literals;

const std::string& kJournal = test::kSampleJournal;

class OddJournalsTest : public testing::Test {
 protected:
  test::KeepCurrentDirectory keep_directory;
  test::TempDir folder;
  test::TempDir elsewhere;
};

TEST_F(OddJournalsTest, AnOutputThatIsALinkIsReplacedAndItsTargetNeverWritten) {
  const std::string journal = folder / "journal.txt";
  const std::string output = folder / "TabDelimJournal.txt";
  const std::string other = elsewhere / "other.txt";
  test::WriteFile(other, "another file");
  const std::function<void()> links[] = {
      [&] { std::filesystem::create_symlink(journal, output); },
      [&] { std::filesystem::create_symlink(other, output); },
      [&] { std::filesystem::create_hard_link(journal, output); },
  };
  for (const auto& make_link : links) {
    test::WriteFile(journal, kJournal);
    std::filesystem::remove(output);
    make_link();
    test::ScriptedPlatform platform(journal);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
    EXPECT_EQ(test::ReadFile(journal), kJournal);
    EXPECT_EQ(test::ReadFile(other), "another file");
    EXPECT_TRUE(S_ISREG(test::Status(output).st_mode));
    EXPECT_EQ(test::Status(output).st_nlink, 1u);
    EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(kJournal));
  }
}

TEST_F(OddJournalsTest, AJournalChosenThroughALinkIsConvertedBesideTheLink) {
  const std::string real = elsewhere / "journal.txt";
  test::WriteFile(real, kJournal);
  std::filesystem::create_symlink(real, folder / "journal.txt");
  test::ScriptedPlatform platform(folder / "journal.txt");

  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
  EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), test::ReferenceConversion(kJournal));
  EXPECT_EQ(test::Listing(elsewhere.path()), std::vector<std::string>{"journal.txt"});
  EXPECT_EQ(test::ReadFile(real), kJournal);
}

TEST_F(OddJournalsTest, OddContentConvertsLikeAnyOther) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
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

TEST_F(OddJournalsTest, OddNamesAreTakenAsTheyAre) {
  for (const std::string name :
       {"-journal.txt", "my journal.txt", "caf\xc3\xa9.txt", "\xff\xfe.txt"}) {
    const std::string subfolder = folder / ("-" + name + " folder");
    std::filesystem::create_directory(subfolder);
    const std::string journal = subfolder + "/" + name;
    test::WriteFile(journal, kJournal);
    test::ScriptedPlatform platform(journal);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed) << name;
    EXPECT_EQ(test::ReadFile(subfolder + "/TabDelimJournal.txt"),
              test::ReferenceConversion(kJournal));
  }
}

TEST_F(OddJournalsTest, FoldersPipesAndDevicesAreRefusedWithoutWaiting) {
  const std::string pipe = folder / "a-pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::string journal;
    std::string number;
    std::string description;
  } rows[] = {
      {folder.path().string(), "21", "Is a directory"},
      {pipe, "22", "Invalid argument"},
      {"/dev/zero", "22", "Invalid argument"},
      {"/dev/null", "22", "Invalid argument"},
  };
  for (const auto& row : rows) {
    test::ScriptedPlatform platform(row.journal);

    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].prompt, "Error " + row.number + " processing file " + row.journal +
                                            "\r\n" + row.description + "\r\nTry again?");
    EXPECT_EQ(platform.boxes[1].prompt, kCopyFailedNotice);
  }
  EXPECT_EQ(test::Listing(folder.path()), std::vector<std::string>{"a-pipe"});
}

}  // namespace
