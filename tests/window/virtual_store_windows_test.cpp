// A game under Program Files, whose writes Windows keeps in the player's VirtualStore: the journal
// as the game sees it, and the output where the game's writes go.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "conversion/game_view_windows.hpp"
#include "conversion/win32_text.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/test_support_windows.hpp"
#include "window/convert_command.hpp"

namespace {

namespace fs = std::filesystem;
using Module1::os::ProtectedPlaces;

TEST(VirtualStoreTwin, APathInsideAProtectedPlaceHasItsTwinAnyOtherNone) {
  const ProtectedPlaces places{
      {L"C:\\Program Files", L"C:\\Program Files (x86)\\", L"C:\\Windows", L"C:\\ProgramData"},
      L"C:\\Users\\Ann\\AppData\\Local"};
  const std::wstring store = L"C:\\Users\\Ann\\AppData\\Local\\VirtualStore";
  const struct {
    const wchar_t* path;
    std::wstring twin;
  } rows[] = {
      {L"C:\\Program Files (x86)\\Kelthaven\\journal.txt",
       store + L"\\Program Files (x86)\\Kelthaven\\journal.txt"},
      // Windows names are the same whatever their case; the path keeps its own.
      {L"c:\\PROGRAM FILES\\Kelthaven\\Journal.TXT",
       store + L"\\PROGRAM FILES\\Kelthaven\\Journal.TXT"},
      {L"C:\\Windows\\journal.txt", store + L"\\Windows\\journal.txt"},
      {L"C:\\ProgramData\\Kelthaven\\journal.txt",
       store + L"\\ProgramData\\Kelthaven\\journal.txt"},
      // A place itself, a name that only starts like one, and other places have none.
      {L"C:\\Program Files (x86)", L""},
      {L"C:\\Program Files (x86)\\", L""},
      {L"C:\\Program Files (x86)x\\journal.txt", L""},
      {L"C:\\Program Filesx\\journal.txt", L""},
      {L"C:\\Games\\Kelthaven\\journal.txt", L""},
      {L"D:\\Program Files\\Kelthaven\\journal.txt", L""},
      {L"\\\\server\\Program Files\\journal.txt", L""},
      {L"journal.txt", L""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Module1::os::VirtualStoreTwin(row.path, places), row.twin) << Narrow(row.path);
  }
  EXPECT_EQ(Module1::os::VirtualStoreTwin(L"C:\\Program Files\\K\\j.txt",
                                          {places.roots, L"C:\\Users\\Ann\\AppData\\Local\\"}),
            store + L"\\Program Files\\K\\j.txt");
  EXPECT_EQ(Module1::os::VirtualStoreTwin(L"C:\\Program Files\\K\\j.txt", {places.roots, L""}),
            L"");
}

TEST(VirtualStoreTwin, ThisUsersPlacesAreTheSystemsProtectedFoldersAndLocalAppData) {
  const ProtectedPlaces places = Module1::os::PlacesOfThisUser();
  const auto named = [&](const wchar_t* variable) {
    const std::wstring value = _wgetenv(variable);
    for (const std::wstring& root : places.roots) {
      if (::CompareStringOrdinal(root.c_str(), -1, value.c_str(), -1, TRUE) == CSTR_EQUAL)
        return true;
    }
    return false;
  };
  for (const wchar_t* variable :
       {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"SystemRoot", L"ProgramData"}) {
    EXPECT_TRUE(named(variable)) << Narrow(variable);
  }
  EXPECT_EQ(places.local_app_data, _wgetenv(L"LOCALAPPDATA"));
}

// A protected place and a local application data of the test's own, both writable here.
class GameViewTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(game);
    test::WriteFile(journal, "installed");
  }
  void PutInTwin(const std::string& name, const std::string& bytes) {
    fs::create_directories(twin_folder);
    test::WriteFile(test::Utf8(twin_folder / test::PathOf(name)), bytes);
  }
  Module1::os::GameView ViewOf(const std::string& chosen) const {
    return Module1::os::GameViewOf(chosen, kOutputName, places);
  }

  test::TempDir base;
  const fs::path game = base.path() / L"Program Files (x86)" / L"Kelthaven";
  const fs::path twin_folder = base.path() / L"AppData" / L"VirtualStore" /
                               base.path().relative_path() / L"Program Files (x86)" / L"Kelthaven";
  const ProtectedPlaces places{{(base.path() / L"Program Files (x86)").wstring()},
                               (base.path() / L"AppData").wstring()};
  const std::string journal = test::Utf8(game / L"journal.txt");
};

TEST_F(GameViewTest, TheGameReadsItsTwinFirstAndWritesWhereItMayOrWhereItsOutputsTwinIs) {
  const std::string game_folder = test::Utf8(game);
  const std::string twin = test::Utf8(twin_folder);
  // Nothing in the twin: the journal and its folder, writable here, as chosen.
  Module1::os::GameView view = ViewOf(journal);
  EXPECT_EQ(view.journal, journal);
  EXPECT_EQ(view.output_folder, game_folder);
  EXPECT_FALSE(view.elsewhere);
  EXPECT_EQ(test::Listing(game), std::vector<std::string>{"journal.txt"});

  // The journal the game wrote, in the twin, is read instead of the installer's; the writable
  // folder still takes the output.
  PutInTwin("journal.txt", "written");
  view = ViewOf(journal);
  EXPECT_EQ(view.journal, test::Utf8(twin_folder / L"journal.txt"));
  EXPECT_EQ(view.output_folder, game_folder);
  EXPECT_FALSE(view.elsewhere);

  // An output that has a twin is replaced there, where the game's view shows it; chosen with
  // "/" and "..", the same.
  PutInTwin("TabDelimJournal.txt", "earlier");
  for (const std::string& chosen :
       {journal,
        test::Utf8(base.path()) + "/Program Files (x86)/Kelthaven/../Kelthaven/journal.txt"}) {
    view = ViewOf(chosen);
    EXPECT_EQ(view.journal, test::Utf8(twin_folder / L"journal.txt")) << chosen;
    EXPECT_EQ(view.output_folder, twin) << chosen;
    EXPECT_TRUE(view.elsewhere) << chosen;
  }
}

// Only "access denied" tells that the player may not write the game's folder. A probe that
// fails for another cause (here its name taken, as by another conversion's probe at that
// moment) leaves the output in the folder the player may write; the file of that name stays.
TEST_F(GameViewTest, AProbeThatFailsButForAccessDeniedLeavesTheOutputInTheGamesFolder) {
  PutInTwin("journal.txt", "written");
  const std::string probe = test::Utf8(game / L".TabDelimJournal.txt.probe");
  test::WriteFile(probe, "another conversion's");
  const Module1::os::GameView view = ViewOf(journal);
  EXPECT_EQ(view.journal, test::Utf8(twin_folder / L"journal.txt"));
  EXPECT_EQ(view.output_folder, test::Utf8(game));
  EXPECT_FALSE(view.elsewhere);
  EXPECT_EQ(test::ReadFile(probe), "another conversion's");
}

TEST_F(GameViewTest, ATwinChosenAsSuchIsConvertedThereAndNamedToThePlayer) {
  PutInTwin("journal.txt", "written");
  const std::string chosen = test::Utf8(twin_folder / L"journal.txt");
  const Module1::os::GameView view = ViewOf(chosen);
  EXPECT_EQ(view.journal, chosen);
  EXPECT_EQ(view.output_folder, test::Utf8(twin_folder));
  EXPECT_TRUE(view.elsewhere);
}

TEST_F(GameViewTest, AFolderOutsideTheProtectedPlacesIsAsChosen) {
  const test::TempDir other;
  const std::string chosen = other / "journal.txt";
  PutInTwin("journal.txt", "written");
  const Module1::os::GameView view = ViewOf(chosen);
  EXPECT_EQ(view.journal, chosen);
  EXPECT_EQ(view.output_folder, test::Utf8(other.path()));
  EXPECT_FALSE(view.elsewhere);
}

// The command, with this user's own places: a game under Program Files (x86) whose journal and
// earlier output the game's view has in the twin.
TEST(ConvertCommandInVirtualStore, TheTwinIsConvertedWhereItsOutputIsAndTheNoticeSaysWhere) {
  const test::GameWithTwin folders(L"kjp-twin-command-" + std::to_wstring(::GetCurrentProcessId()));
  const fs::path& game = folders.game;
  const fs::path& twin = folders.twin;
  const test::KeepCurrentDirectory keep_directory;
  test::WriteFile(test::Utf8(game / L"journal.txt"), "stale");
  test::WriteFile(test::Utf8(twin / L"journal.txt"), test::kSampleJournal);
  test::WriteFile(test::Utf8(twin / L"TabDelimJournal.txt"), "earlier");

  test::ScriptedPlatform platform(test::Utf8(game / L"journal.txt"));
  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
  const std::string output = test::Utf8(twin / L"TabDelimJournal.txt");
  EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(test::kSampleJournal));
  EXPECT_FALSE(fs::exists(game / L"TabDelimJournal.txt"));
  EXPECT_EQ(test::ReadFile(test::Utf8(game / L"journal.txt")), "stale");
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].prompt, "File conversion complete\r\nSaved as " + output);
  EXPECT_TRUE(platform.ended);

  // Without the twin's output, the folder, writable here, takes it: the notice as ever.
  fs::remove(twin / L"TabDelimJournal.txt");
  test::ScriptedPlatform again(test::Utf8(game / L"journal.txt"));
  EXPECT_EQ(RunConvertCommand(again), ConvertOutcome::Completed);
  EXPECT_EQ(test::ReadFile(test::Utf8(game / L"TabDelimJournal.txt")),
            test::ReferenceConversion(test::kSampleJournal));
  ASSERT_EQ(again.boxes.size(), 1u);
  EXPECT_EQ(again.boxes[0].prompt, kCompletedNotice);
}

// Where the output is in the twin, the notice offers to show it in its folder (and Calc, where
// LibreOffice is installed), and a prompt names it by its full path: the player did not choose
// that folder, and the bare name sends them to the game's.
TEST(ConvertCommandInVirtualStore, TheNoticeOffersTheOutputsFolderAndPromptsNameItInFull) {
  const test::GameWithTwin folders(L"kjp-twin-offers-" + std::to_wstring(::GetCurrentProcessId()));
  const test::KeepCurrentDirectory keep_directory;
  const std::string chosen = test::Utf8(folders.game / L"journal.txt");
  const std::string output = test::Utf8(folders.twin / L"TabDelimJournal.txt");
  test::WriteFile(chosen, test::kSampleJournal);
  const struct {
    std::string libreoffice;
    std::size_t choice;
    std::vector<std::string> more;
    std::vector<std::string> shown;
    std::size_t started;
  } rows[] = {
      {"", 1, {"Show in Folder"}, {output}, 0},
      {"", 0, {"Show in Folder"}, {}, 0},
      {"C:\\LibreOffice\\program\\soffice.exe",
       1,
       {"Show in Folder", "Open in LibreOffice Calc"},
       {output},
       0},
      {"C:\\LibreOffice\\program\\soffice.exe",
       2,
       {"Show in Folder", "Open in LibreOffice Calc"},
       {},
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.choice);
    test::WriteFile(output, "earlier");
    test::ScriptedPlatform platform(chosen);
    platform.libreoffice = row.libreoffice;
    platform.notice_choice = row.choice;
    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].prompt, "File conversion complete\r\nSaved as " + output);
    EXPECT_EQ(platform.boxes[0].more, row.more);
    EXPECT_EQ(platform.shown_in_folder, row.shown);
    ASSERT_EQ(platform.started.size(), row.started);
    if (row.started) {
      EXPECT_EQ(platform.started[0].arguments.back(), output);
    }
    EXPECT_TRUE(platform.ended);
  }

  // A read-only output in the twin: the prompt names it in full, and nothing else changes.
  test::WriteFile(output, "earlier");
  fs::permissions(folders.twin / L"TabDelimJournal.txt", fs::perms::owner_read);
  test::ScriptedPlatform platform(chosen);
  EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Failed);
  ASSERT_EQ(platform.boxes.size(), 2u);
  EXPECT_EQ(platform.boxes[0].prompt, "Error " + std::to_string(test::kAccessDenied.number) +
                                          " processing file " + output + "\r\n" +
                                          test::kAccessDenied.description + "\r\nTry again?");
  EXPECT_EQ(platform.boxes[0].title, "KelthavenJournalParser");
  EXPECT_EQ(platform.boxes[1].prompt, kCopyFailedNotice);
  EXPECT_EQ(test::ReadFile(output), "earlier");
  fs::permissions(folders.twin / L"TabDelimJournal.txt", fs::perms::owner_write,
                  fs::perm_options::add);
}

// The game's folder named each way Windows takes it: by its short 8.3 names, in the \\?\ and
// \\.\ forms, by another drive for the same folders, and by a drive made for Program Files
// (x86) itself (the test prefix has Y: and X: so). Each is the game's folder: the journal the
// game wrote, in the twin, is converted as for the plain name, never the stale one beside it.
TEST(ConvertCommandInVirtualStore, EverySpellingOfTheGamesFolderIsServedAsThePlainOne) {
  const std::wstring name = L"kjp-twin-spellings-" + std::to_wstring(::GetCurrentProcessId());
  const test::GameWithTwin folders(name);
  const test::KeepCurrentDirectory keep_directory;
  const std::wstring journal = (folders.game / L"journal.txt").wstring();
  test::WriteFile(test::Utf8(folders.game / L"journal.txt"), "stale");
  test::WriteFile(test::Utf8(folders.twin / L"journal.txt"), test::kSampleJournal);
  std::wstring short_name(MAX_PATH, L'\0');
  short_name.resize(::GetShortPathNameW(journal.c_str(), short_name.data(), MAX_PATH));
  ASSERT_FALSE(short_name.empty()) << ::GetLastError();
  ASSERT_EQ(folders.game.parent_path(), fs::path(_wgetenv(L"ProgramFiles(x86)")));
  ASSERT_NE(::GetDriveTypeW(L"X:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  ASSERT_NE(::GetDriveTypeW(L"Y:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  const std::wstring spellings[] = {journal,
                                    short_name,
                                    LR"(\\?\)" + journal,
                                    LR"(\\.\)" + journal,
                                    L"Y:" + journal.substr(2),
                                    L"X:\\" + name + L"\\journal.txt"};
  ASSERT_NE(short_name, journal);
  const std::string output = test::Utf8(folders.game / L"TabDelimJournal.txt");
  for (const std::wstring& spelling : spellings) {
    SCOPED_TRACE(Narrow(spelling));
    ASSERT_TRUE(fs::exists(spelling));
    test::ScriptedPlatform platform(Narrow(spelling));
    EXPECT_EQ(RunConvertCommand(platform), ConvertOutcome::Completed);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].prompt, kCompletedNotice);
    EXPECT_EQ(test::ReadFile(output), test::ReferenceConversion(test::kSampleJournal));
    EXPECT_EQ(test::ReadFile(test::Utf8(folders.game / L"journal.txt")), "stale");
    fs::remove(test::PathOf(output));
  }
}

}  // namespace
