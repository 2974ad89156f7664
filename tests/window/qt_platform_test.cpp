#include "window/qt_platform.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/qt_modals.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Acts once on the one modal window, of type T, that `run` brings up.
template <typename T>
void WhenModalAppears(const std::function<void(T*)>& act, const std::function<void()>& run) {
  const int modals = test::AnswerEachModal(
      [&](QDialog* modal) {
        T* expected = qobject_cast<T*>(modal);
        ASSERT_NE(expected, nullptr) << modal->metaObject()->className();
        act(expected);
      },
      run);
  EXPECT_EQ(modals, 1);
}

TEST(QtPlatform, TheRetryPromptIsAPlainYesNoCancelBoxThatDefaultsToYes) {
  QWidget window;
  QtPlatform platform(&window);
  const struct {
    std::function<void(QMessageBox*)> respond;
    Module1::Answer answer;
  } rows[] = {
      {[](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, Module1::Answer::Yes},
      {[](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, Module1::Answer::No},
      {[](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, Module1::Answer::Cancel},
  };

  for (const auto& row : rows) {
    QMessageBox* seen = nullptr;
    QString title, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::Critical;
    bool yes_is_default = false;
    Module1::Answer answer{};
    WhenModalAppears<QMessageBox>(
        [&](QMessageBox* box) {
          seen = box;
          title = box->windowTitle();
          text = box->text();
          buttons = box->standardButtons();
          icon = box->icon();
          yes_is_default = box->defaultButton() == box->button(QMessageBox::Yes);
          EXPECT_EQ(box->textFormat(), Qt::PlainText);
          EXPECT_EQ(box->parentWidget(), &window);
          row.respond(box);
        },
        [&] {
          answer =
              platform.ShowMessage("Error 2 processing file <b>x</b>\r\nNo such file\r\nTry again?",
                                   Buttons::YesNoCancel, "KelthavenJournalParser", Icon::None);
        });
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(title, "KelthavenJournalParser");
    EXPECT_EQ(text, "Error 2 processing file <b>x</b>\nNo such file\nTry again?");
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_TRUE(yes_is_default);
    EXPECT_EQ(answer, row.answer);
  }
}

TEST(QtPlatform, TheOpenDialogIsTitledAndYieldsTheChosenFilesBytes) {
  test::TempDir folder;
  const std::string journal = folder / "caf\xc3\xa9 journal.txt";
  test::WriteFile(journal, "x");
  QWidget window;
  QtPlatform platform(&window);
  QString title;
  std::string chosen;

  WhenModalAppears<QFileDialog>(
      [&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        // Active, the dialog has the focus in its file name box, which selectFile() leaves alone.
        auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(name, nullptr);
        name->setText(QFile::decodeName(journal.c_str()));
        static_cast<QDialog*>(dialog)->accept();
      },
      [&] { chosen = platform.ShowOpen("Browse to Journal"); });
  EXPECT_EQ(title, "Browse to Journal");
  EXPECT_EQ(chosen, journal);
}

// The folder Qt's dialog keeps in its own settings, as an earlier run left it; none when empty.
void SetLastVisited(const QUrl& folder) {
  QSettings history(QSettings::UserScope, QStringLiteral("QtProject"));
  if (folder.isEmpty()) {
    history.remove(QStringLiteral("FileDialog/lastVisited"));
  } else {
    history.setValue(QStringLiteral("FileDialog/lastVisited"), folder.toString());
  }
  history.sync();
}

QUrl LastVisited() {
  const QSettings history(QSettings::UserScope, QStringLiteral("QtProject"));
  return history.value(QStringLiteral("FileDialog/lastVisited")).toUrl();
}

// The dialog opens in the folder it was last in, from its own history, or above it when it is
// gone; without a history that names a local folder, in the current directory, as it did
// before it had one.
TEST(QtPlatform, TheOpenDialogStartsInTheFolderItWasLastIn) {
  test::TempDir start;
  test::TempDir journals;
  test::TempDir gone;
  const QString gone_path = QFile::decodeName(gone.path().c_str());
  const QString above_gone = QFile::decodeName(gone.path().parent_path().c_str());
  std::filesystem::remove(gone.path());
  const test::KeepCurrentDirectory keep_directory;
  std::filesystem::current_path(start.path());
  const QString start_path = QFile::decodeName(start.path().c_str());
  const QString journals_path = QFile::decodeName(journals.path().c_str());
  QWidget window;
  QtPlatform platform(&window);
  const auto opens_in = [&] {
    QString folder;
    WhenModalAppears<QFileDialog>(
        [&](QFileDialog* dialog) {
          folder = dialog->directory().absolutePath();
          dialog->reject();
        },
        [&] { EXPECT_EQ(platform.ShowOpen("Browse to Journal"), ""); });
    return folder;
  };

  const struct {
    const char* name;
    QUrl last_visited;
    QString opens_in;
  } rows[] = {
      {"a folder", QUrl::fromLocalFile(journals_path), journals_path},
      {"no history", QUrl(), start_path},
      {"a folder that is gone", QUrl::fromLocalFile(gone_path), above_gone},
      {"a folder elsewhere", QUrl("sftp://host/journals"), start_path},
      {"a file", QUrl::fromLocalFile(QFile::decodeName((start / "file").c_str())), start_path},
  };
  test::WriteFile(start / "file", "");
  for (const auto& row : rows) {
    SetLastVisited(row.last_visited);
    EXPECT_EQ(opens_in(), row.opens_in) << row.name;
  }

  // The dialog keeps the folder the journal was chosen in, where the next start finds it.
  SetLastVisited(QUrl());
  const std::string journal = journals / "journal.txt";
  test::WriteFile(journal, "x");
  std::string chosen;
  WhenModalAppears<QFileDialog>(
      [&](QFileDialog* dialog) {
        // As a user does: into the journal's folder, and its name typed (selectFile leaves a
        // name box that has the focus as it is).
        dialog->setDirectory(journals_path);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(QStringLiteral("journal.txt"));
        static_cast<QDialog*>(dialog)->accept();
      },
      [&] { chosen = platform.ShowOpen("Browse to Journal"); });
  EXPECT_EQ(chosen, journal);
  EXPECT_EQ(LastVisited(), QUrl::fromLocalFile(journals_path));
  EXPECT_EQ(opens_in(), journals_path);
}

// Paths typed in full into the name box: a folder, which the dialog goes into, and then a
// journal in another folder, which it takes from there. The next dialog opens in the journal's
// folder, not in the one the dialog was showing.
TEST(QtPlatform, TheNextDialogOpensInTheFolderOfAJournalWhosePathWasTyped) {
  test::TempDir typed_folder;
  test::TempDir journals;
  const QString typed_folder_path = QFile::decodeName(typed_folder.path().c_str());
  const QString journals_path = QFile::decodeName(journals.path().c_str());
  const std::string journal = journals / "journal.txt";
  test::WriteFile(journal, "x");
  SetLastVisited(QUrl());
  QWidget window;
  QtPlatform platform(&window);
  QString went_into;
  std::string chosen;

  WhenModalAppears<QFileDialog>(
      [&](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        // Set whole, as a paste: typed key by key, the completer's list may take the Return.
        name->setText(typed_folder_path);
        QTest::keyClick(name, Qt::Key_Return);
        went_into = dialog->directory().absolutePath();
        name->setText(QFile::decodeName(journal.c_str()));
        QTest::keyClick(name, Qt::Key_Return);
      },
      [&] { chosen = platform.ShowOpen("Browse to Journal"); });
  EXPECT_EQ(went_into.toStdString(), typed_folder_path.toStdString());
  EXPECT_EQ(chosen, journal);

  QString opens_in;
  WhenModalAppears<QFileDialog>(
      [&](QFileDialog* dialog) {
        opens_in = dialog->directory().absolutePath();
        dialog->reject();
      },
      [&] { EXPECT_EQ(platform.ShowOpen("Browse to Journal"), ""); });
  EXPECT_EQ(opens_in.toStdString(), journals_path.toStdString());
}

// The notice with buttons beside OK: OK is the default, so Enter presses it, and Escape and the
// close box are OK too; each other button answers its place.
TEST(QtPlatform, TheNoticeWithMoreButtonsDefaultsToOkAndAnswersTheButtonPressed) {
  QWidget window;
  QtPlatform platform(&window);
  const std::vector<std::string> more{"Show in Folder", "Open in LibreOffice Calc"};
  const auto press = [](const char* text) {
    return [text](QMessageBox* box) {
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) button->click();
      }
    };
  };
  const struct {
    const char* what;
    std::function<void(QMessageBox*)> respond;
    std::size_t answer;
  } rows[] = {
      {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, 0},
      {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 0},
      {"close box", [](QMessageBox* box) { box->close(); }, 0},
      {"Show in Folder", press("Show in Folder"), 1},
      {"Calc", press("Open in LibreOffice Calc"), 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QStringList texts;
    QString title, text;
    bool ok_is_default = false;
    std::size_t answer = 99;
    WhenModalAppears<QMessageBox>(
        [&](QMessageBox* box) {
          title = box->windowTitle();
          text = box->text();
          for (QAbstractButton* button : box->buttons()) texts << button->text();
          ok_is_default = box->defaultButton() == box->button(QMessageBox::Ok);
          EXPECT_EQ(box->textFormat(), Qt::PlainText);
          EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
          row.respond(box);
        },
        [&] {
          answer = platform.ShowNotice("File conversion complete\r\nSaved as /k/<b>x</b>", more);
        });
    EXPECT_EQ(title, "");
    EXPECT_EQ(text, "File conversion complete\nSaved as /k/<b>x</b>");
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"OK", "Open in LibreOffice Calc", "Show in Folder"}));
    EXPECT_TRUE(ok_is_default);
    EXPECT_EQ(answer, row.answer);
  }
}

// A program started goes on by itself with its arguments as they are; one that is not there
// is told by the system's error.
TEST(QtPlatform, AProgramIsStartedWithItsArgumentsOrItsErrorIsTold) {
  QWidget window;
  QtPlatform platform(&window);
  test::TempDir folder;
  const std::string program = folder / "fake-soffice";
  const std::string record = folder / "arguments";
  test::WriteFile(
      program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" " + record + "\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  EXPECT_FALSE(platform.Start(program, {"--infilter=Text - txt - csv (StarCalc):9,,1", "/a b/c"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(record); }, 10000));
  EXPECT_EQ(test::ReadFile(record), "--infilter=Text - txt - csv (StarCalc):9,,1\n/a b/c\n");
  EXPECT_EQ(platform.Start(folder / "none", {}),
            std::make_error_code(std::errc::no_such_file_or_directory));
}

// The desktop's own way of showing a file, which starts the session's file manager: run by
// tools/try-file-manager-under-xvfb alone, which names the folder, runs Thunar for it on a
// session bus of its own and looks at its window.
TEST(QtPlatform, TheFileManagerShowsTheFileSelectedInItsFolder) {
  const char* folder = std::getenv("KJP_SHOWN_FOLDER");
  if (!folder) GTEST_SKIP() << "started by tools/try-file-manager-under-xvfb only";
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
  QWidget window;
  QtPlatform platform(&window);
  EXPECT_FALSE(platform.ShowInFolder(std::string(folder) + "/TabDelimJournal.txt"));
}

}  // namespace
