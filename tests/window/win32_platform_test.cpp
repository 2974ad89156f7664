#include "window/win32_platform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/win32_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/test_support_windows.hpp"
#include "tests/window/win32_form1_fixture.hpp"
#include "window/win32_main_window.hpp"

namespace {

// Standard message boxes: the text and the icon are statics of these ids.
constexpr int kBoxText = 0xFFFF;
constexpr int kBoxIcon = 0x0440;

// The file-name box of the open dialog: the edit box of its file-name control on Windows, Wine's
// one edit box.
HWND FileNameBox(HWND dialog) {
  // Stays null when the dialog has no visible edit box.
  HWND found = nullptr;
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM found) {
        wchar_t name[16];
        ::GetClassNameW(child, name, 16);
        // The enumeration also reaches children of children, so the box is found however deeply
        // the dialog nests it. Hidden edit boxes are passed over.
        if (std::wstring(name) != L"Edit" || !::IsWindowVisible(child)) return TRUE;
        *reinterpret_cast<HWND*>(found) = child;
        // FALSE ends the enumeration, which keeps the first match from being overwritten by a
        // later one.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Types `name` into the dialog's file-name box and presses Open.
void Choose(HWND dialog, const std::wstring& name) {
  ::SetWindowTextW(FileNameBox(dialog), name.c_str());
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
}

// Gives each test its own shown Form1 to own the dialogs, and leaves the thread's message queue
// without a quit message for the next test.
class Win32PlatformTest : public testing::Test {
 protected:
  void SetUp() override {
    form = Form1::Create(::GetModuleHandleW(nullptr));
    ASSERT_TRUE(form) << ::GetLastError();
    form->Show(SW_SHOWNORMAL);
  }
  void TearDown() override {
    form.reset();
    MSG quit;
    // A WM_QUIT still queued would end the next test's message loop or dialog at once. The filter
    // takes that message alone.
    while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  static void Pump() { test::PumpMessages(); }

  static std::wstring TextOf(HWND window) {
    // Zeroed, so a window without text gives an empty string; longer texts are cut to 511
    // characters and the terminator.
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
  }

  std::unique_ptr<Form1> form;
};

TEST_F(Win32PlatformTest, MessageBoxesShowTheirButtonsAndIconAndAnswerTheButtonPressed) {
  const struct {
    Buttons buttons;
    Icon icon;
    int press;
    Module1::Answer answer;
  } rows[] = {
      {Buttons::YesNoCancel, Icon::None, IDYES, Module1::Answer::Yes},
      {Buttons::YesNoCancel, Icon::None, IDNO, Module1::Answer::No},
      {Buttons::YesNoCancel, Icon::None, IDCANCEL, Module1::Answer::Cancel},
      {Buttons::Ok, Icon::Warning, IDOK, Module1::Answer::Ok},
      {Buttons::Ok, Icon::None, IDOK, Module1::Answer::Ok},
  };
  Win32Platform platform(form->window());
  const std::string prompt =
      "Error 2 processing file C:\\j\xC3\xB6urnal.txt\r\nNot found.\r\nTry again?";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.press);
    bool seen = false;
    test::WhenADialogAppears([&](HWND box) {
      seen = true;
      EXPECT_EQ(::GetWindow(box, GW_OWNER), form->window());
      EXPECT_FALSE(::IsWindowEnabled(form->window()));
      EXPECT_EQ(TextOf(box), L"KelthavenJournalParser");
      EXPECT_EQ(TextOf(::GetDlgItem(box, kBoxText)), Widen(prompt));
      const bool three = row.buttons == Buttons::YesNoCancel;
      EXPECT_EQ(::GetDlgItem(box, IDYES) != nullptr, three);
      EXPECT_EQ(::GetDlgItem(box, IDNO) != nullptr, three);
      EXPECT_EQ(::GetDlgItem(box, IDCANCEL) != nullptr, three);
      EXPECT_EQ(::GetDlgItem(box, IDOK) != nullptr, !three);
      // The first button, Yes or OK, is the default and has the focus, so Enter presses it.
      const HWND first = ::GetDlgItem(box, three ? IDYES : IDOK);
      EXPECT_EQ(::GetWindowLongW(first, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
      EXPECT_EQ(::GetFocus(), first);
      const HWND icon = ::GetDlgItem(box, kBoxIcon);
      const bool shows_icon =
          icon && ::IsWindowVisible(icon) && ::SendMessageW(icon, STM_GETICON, 0, 0);
      EXPECT_EQ(shows_icon, row.icon == Icon::Warning);
      ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(row.press, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(box, row.press)));
    });
    EXPECT_EQ(platform.ShowMessage(prompt, row.buttons, "KelthavenJournalParser", row.icon),
              row.answer);
    EXPECT_TRUE(seen);
    // The window has the focus back where it was, on its button.
    Pump();
    EXPECT_EQ(::GetFocus(), test::ControlOf(*form, Form1Layout::Row::Command1));
  }
}

// The notice with buttons beside OK: OK first in the tab order, the default and focused, so that
// Enter presses it; Escape is OK too; each other button answers its place.
TEST_F(Win32PlatformTest, TheNoticeWithMoreButtonsDefaultsToOkAndAnswersTheButtonPressed) {
  const std::vector<std::string> more{"Show in Folder", "Open in LibreOffice Calc"};
  const std::string notice =
      "File conversion complete\r\nSaved as C:\\K\xC3\xB6\\TabDelimJournal.txt";
  const struct {
    int press;
    std::size_t answer;
  } rows[] = {{IDCANCEL, 0}, {VK_ESCAPE, 0}, {0, 0}, {100, 1}, {101, 2}};
  Win32Platform platform(form->window());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.press);
    bool seen = false;
    test::WhenADialogAppears([&](HWND box) {
      seen = true;
      EXPECT_EQ(::GetWindow(box, GW_OWNER), form->window());
      EXPECT_FALSE(::IsWindowEnabled(form->window()));
      EXPECT_EQ(TextOf(box), L"");
      std::vector<std::wstring> texts;
      ::EnumChildWindows(
          box,
          [](HWND child, LPARAM texts) {
            reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(TextOf(child));
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&texts));
      // Task dialogs show the text without its CR.
      const std::wstring shown =
          Widen("File conversion complete\nSaved as C:\\K\xC3\xB6\\TabDelimJournal.txt");
      EXPECT_TRUE(std::find(texts.begin(), texts.end(), Widen(notice)) != texts.end() ||
                  std::find(texts.begin(), texts.end(), shown) != texts.end());
      // OK answers as Cancel does, for Escape's sake.
      const HWND ok = ::GetDlgItem(box, IDCANCEL);
      EXPECT_EQ(TextOf(ok), L"OK");
      EXPECT_EQ(TextOf(::GetDlgItem(box, 100)), L"Show in Folder");
      EXPECT_EQ(TextOf(::GetDlgItem(box, 101)), L"Open in LibreOffice Calc");
      EXPECT_EQ(::GetWindowLongW(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
      EXPECT_EQ(::GetFocus(), ok);
      if (row.press == VK_ESCAPE) {
        // Escape, as the keyboard gives it to the focused button.
        ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
      } else if (row.press == 0) {
        ::PostMessageW(box, WM_CLOSE, 0, 0);
      } else {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(row.press, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, row.press)));
      }
    });
    EXPECT_EQ(platform.ShowNotice(notice, more), row.answer);
    EXPECT_TRUE(seen);
    Pump();
    EXPECT_EQ(::GetFocus(), test::ControlOf(*form, Form1Layout::Row::Command1));
  }
}

TEST_F(Win32PlatformTest, TheOpenDialogGivesTheChosenPathAsUtf8OrNothingWhenCancelled) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / L"kjp-\u00e9t\u00e9-dialog";
  fs::create_directories(folder);
  const fs::path journal = folder / L"journ\u00e4l.txt";
  {
    std::FILE* file = ::_wfopen(journal.c_str(), L"wb");
    ASSERT_TRUE(file);
    std::fclose(file);
  }

  Win32Platform platform(form->window());
  test::WhenADialogAppears([&](HWND dialog) {
    EXPECT_EQ(TextOf(dialog), L"Browse to Journal");
    EXPECT_EQ(::GetWindow(dialog, GW_OWNER), form->window());
    Choose(dialog, journal.wstring());
  });
  EXPECT_EQ(platform.ShowOpen("Browse to Journal"), Narrow(journal.wstring()));

  test::WhenADialogAppears([](HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(platform.ShowOpen("Browse to Journal"), "");
  Pump();
  EXPECT_EQ(::GetFocus(), test::ControlOf(*form, Form1Layout::Row::Command1));
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// A game under Program Files (x86) whose writes went to its twin in the VirtualStore: the player
// opens the folder and sees what the game wrote; opened again, the folder's own files.
TEST_F(Win32PlatformTest, AProtectedFolderWithATwinShowsTheTwinWhenFirstEnteredItsOwnFilesAfter) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const test::GameWithTwin folders(L"kjp-twin-dialog-" + std::to_wstring(::GetCurrentProcessId()));
  const std::filesystem::path& game = folders.game;
  const std::filesystem::path& twin = folders.twin;
  // Each file exists in one folder only, so the path returned tells which of the two the dialog
  // was showing.
  test::WriteFile(test::Utf8(game / L"installed.txt"), "");
  test::WriteFile(test::Utf8(twin / L"written.txt"), "");

  Win32Platform platform(form->window());
  test::WhenADialogAppears({[&](HWND dialog) { Choose(dialog, game.wstring()); },
                            [](HWND dialog) { Choose(dialog, L"written.txt"); }});
  EXPECT_EQ(platform.ShowOpen("Browse to Journal"), test::Utf8(twin / L"written.txt"));

  // The game folder is entered twice before the bare name is typed: the first entry leads to the
  // twin, the second to the folder itself, where installed.txt lies.
  test::WhenADialogAppears({[&](HWND dialog) { Choose(dialog, game.wstring()); },
                            [&](HWND dialog) { Choose(dialog, game.wstring()); },
                            [](HWND dialog) { Choose(dialog, L"installed.txt"); }});
  EXPECT_EQ(platform.ShowOpen("Browse to Journal"), test::Utf8(game / L"installed.txt"));
}

TEST_F(Win32PlatformTest, TheEndOfTheProgramClosesTheWindowAndLeavesTheMessageLoop) {
  Win32Platform platform(form->window());
  // The handle is copied first, because it is needed after the window is gone.
  const HWND window = form->window();
  platform.EndProgram();
  EXPECT_EQ(RunMessageLoop(window), 0);
  EXPECT_FALSE(::IsWindow(window));
}

// Names convert exactly or not at all; texts for the user give up a character they cannot show.
// LibreOffice is found where its installer registers soffice.exe, for this user or for all,
// and only while that program is there; a program that is not there is told by its error.
TEST(Win32Programs, LibreOfficeIsFoundWhereItIsRegisteredAndAMissingProgramIsTold) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\soffice.exe";
  Win32Platform platform(nullptr);
  ASSERT_EQ(platform.FindLibreOffice(), "");
  wchar_t self[MAX_PATH];
  ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const auto registered = [&](const std::wstring& program) {
    return ::RegSetKeyValueW(HKEY_CURRENT_USER, key, nullptr, REG_SZ, program.c_str(),
                             static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));
  };
  ASSERT_EQ(registered(self), ERROR_SUCCESS);
  EXPECT_EQ(platform.FindLibreOffice(), Narrow(self));
  ASSERT_EQ(registered(std::wstring(self) + L".gone"), ERROR_SUCCESS);
  EXPECT_EQ(platform.FindLibreOffice(), "");
  ::RegDeleteKeyW(HKEY_CURRENT_USER, key);

  const std::error_code error = platform.Start(Narrow(self) + ".gone", {"a b", "c\"d"});
  EXPECT_EQ(error.value(), ERROR_FILE_NOT_FOUND) << error.message();
}

// Names convert exactly or not at all; texts for the user give up a character they cannot show.
TEST(Win32Text, NamesConvertExactlyOrNotAtAllTextsForTheUserAlways) {
  std::string narrow;
  // The accented letter takes two bytes in UTF-8 and the euro sign three.
  EXPECT_TRUE(NarrowExactly(L"journ\u00e4l \u20ac.txt", narrow));
  EXPECT_EQ(narrow, "journ\xC3\xA4l \xE2\x82\xAC.txt");
  std::wstring wide;
  EXPECT_TRUE(WidenExactly(narrow, wide));
  EXPECT_EQ(wide, L"journ\u00e4l \u20ac.txt");

  // A lone surrogate is a name NTFS allows and UTF-8 cannot spell.
  const std::wstring lone = std::wstring(L"a") + wchar_t(0xD800) + L".txt";
  EXPECT_FALSE(NarrowExactly(lone, narrow));
  // Read straight after the failed conversion, before another call can replace the thread's last
  // error.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(Narrow(lone), "a\xEF\xBF\xBD.txt");
  // The byte FF occurs nowhere in valid UTF-8.
  EXPECT_FALSE(WidenExactly("a\xFF.txt", wide));
  EXPECT_EQ(Widen("a\xFF.txt"), L"a\uFFFD.txt");
}

}  // namespace
