// Journals dropped on the window: one local file is converted as if it had been chosen in the
// dialog; anything else, and anything while the command runs, is refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <vector>

#include "tests/support/qt_modals.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "tests/window/main_window_fixture.hpp"
#include "window/main_window.hpp"

namespace {

const std::string& kJournal = test::kSampleJournal;

QUrl UrlOf(const std::string& path) { return QUrl::fromLocalFile(QFile::decodeName(path.c_str())); }

// What a file manager's drag carries: the files' URLs.
std::unique_ptr<QMimeData> Dragged(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

// The desktop's windows from the bottom to the top, as the window manager stacks them.
std::vector<WId> Stacking() {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                        QStringLiteral("_NET_CLIENT_LIST_STACKING")});
  xprop.waitForFinished();
  const QString listed = QString::fromLatin1(xprop.readAllStandardOutput());
  std::vector<WId> windows;
  for (const QString& word : listed.section(QLatin1Char('#'), 1).split(QLatin1Char(','))) {
    windows.push_back(word.trimmed().toULongLong(nullptr, 16));
  }
  return windows;
}

// Whether `upper` is stacked above `lower`.
bool InFrontOf(WId upper, WId lower) {
  const std::vector<WId> windows = Stacking();
  const auto top = std::find(windows.begin(), windows.end(), upper);
  const auto bottom = std::find(windows.begin(), windows.end(), lower);
  return top != windows.end() && bottom != windows.end() && top > bottom;
}

// Whether the window took the drag as it entered and moved over it, and the drop, as Qt's
// window sends them; taken, each says it is a copy.
struct Taken {
  bool enter = false;
  bool move = false;
  bool drop = false;
};

class MainWindowDropTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    test::WriteFile(journal, kJournal);
  }

  Taken Drag(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    const QPoint at = form->Text1->geometry().center();
    Taken taken;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    taken.enter = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &move);
    taken.move = move.isAccepted() && move.dropAction() == Qt::CopyAction;
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    taken.drop = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    return taken;
  }

  // Once the drop is over the command runs, from the event loop; it ends the program.
  void ExpectConverted() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform->ended; }));
    EXPECT_TRUE(platform->dialog_titles.empty());
    ASSERT_EQ(platform->boxes.size(), 1u);
    EXPECT_EQ(platform->boxes[0].prompt, "File conversion complete");
    EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), test::ReferenceConversion(kJournal));
    EXPECT_EQ(test::ReadFile(journal), kJournal);
    EXPECT_TRUE(form->Command1->isEnabled());
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
  }

  // Nothing asked, nothing written, and the window as it was.
  void ExpectNothingDone() {
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(platform->boxes.empty());
    EXPECT_FALSE(platform->ended);
    EXPECT_EQ(test::Listing(folder.path()), (std::vector<std::string>{"a-folder", "journal.txt"}));
    EXPECT_TRUE(form->Command1->isEnabled());
  }

  test::TempDir folder;
  const std::string journal = folder / "journal.txt";
  // Last, so that it is restored first.
  test::KeepCurrentDirectory keep_directory;
};

TEST_F(MainWindowDropTest, AJournalDroppedOnTheWindowIsConvertedAsIfChosenInTheDialog) {
  const auto data = Dragged({UrlOf(journal)});
  const Taken taken = Drag(*data);
  EXPECT_TRUE(taken.enter);
  EXPECT_TRUE(taken.move);
  EXPECT_TRUE(taken.drop);
  ExpectConverted();
}

// The drop lands on the window wherever it falls: no control takes drops of its own.
TEST_F(MainWindowDropTest, OnlyTheWindowTakesDrops) {
  EXPECT_TRUE(form->acceptDrops());
  for (const QWidget* child : form->findChildren<QWidget*>()) {
    EXPECT_FALSE(child->acceptDrops()) << child->metaObject()->className();
  }
}

TEST_F(MainWindowDropTest, AnythingButOneLocalFileIsRefusedAndChangesNothing) {
  std::filesystem::create_directory(test::PathOf(folder / "a-folder"));
  test::TempDir elsewhere;
  const std::string second = elsewhere / "second.txt";
  test::WriteFile(second, kJournal);
  QMimeData text;
  text.setText(QFile::decodeName(journal.c_str()));
  const struct {
    const char* name;
    std::unique_ptr<QMimeData> data;
    Qt::DropActions actions;
  } rows[] = {
      {"a folder", Dragged({UrlOf(folder / "a-folder")}), Qt::CopyAction},
      {"two files", Dragged({UrlOf(journal), UrlOf(second)}), Qt::CopyAction},
      {"a file elsewhere", Dragged({QUrl("sftp://host/journal.txt")}), Qt::CopyAction},
      {"a file that is gone", Dragged({UrlOf(folder / "missing.txt")}), Qt::CopyAction},
      {"no files at all", Dragged({}), Qt::CopyAction},
      {"a journal that may only be moved", Dragged({UrlOf(journal)}), Qt::MoveAction},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Taken taken = Drag(*row.data, row.actions);
    EXPECT_FALSE(taken.enter);
    EXPECT_FALSE(taken.move);
    EXPECT_FALSE(taken.drop);
    ExpectNothingDone();
  }
  // A text that names the journal is no file.
  const Taken taken = Drag(text);
  EXPECT_FALSE(taken.enter || taken.move || taken.drop);
  ExpectNothingDone();
  EXPECT_EQ(test::ReadFile(second), kJournal);
}

// While the dialog is up a drop is refused, as a click is; and once a drop is taken, a click
// that comes before its command runs opens no dialog.
TEST_F(MainWindowDropTest, TheCommandRunsOnceAtATimeWhateverStartsIt) {
  std::filesystem::create_directory(test::PathOf(folder / "a-folder"));
  const auto data = Dragged({UrlOf(journal)});
  Taken during{true, true, true};
  platform->on_open = [&] { during = Drag(*data); };
  form->Command1->click();
  EXPECT_EQ(platform->dialog_titles.size(), 1u);
  EXPECT_FALSE(during.enter);
  EXPECT_FALSE(during.move);
  EXPECT_FALSE(during.drop);
  ExpectNothingDone();

  platform->on_open = nullptr;
  platform->dialog_titles.clear();
  EXPECT_TRUE(Drag(*data).drop);
  form->Command1->click();
  EXPECT_FALSE(Drag(*data).drop);
  ExpectConverted();
}

// The file manager a journal is dragged from is the active window, in front of ours: the window
// comes to the front as the drop lands, so that the notice after it is in front of the file
// manager and has the focus. Only a window manager decides that (tools/with-window-manager).
TEST_F(MainWindowDropTest, TheBoxAfterADropIsInFrontAndHasTheFocus) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    GTEST_SKIP() << "needs an X display with a window manager";
  }
  // Form1 with Qt's real boxes.
  form = std::make_unique<Form1>();
  platform = nullptr;
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // Another program's window over ours, which the window manager makes the active one.
  const QRect frame = form->frameGeometry();
  QProcess file_manager;
  file_manager.start(
      QStringLiteral("xmessage"),
      {QStringLiteral("-name"), QStringLiteral("file-manager"), QStringLiteral("-geometry"),
       QStringLiteral("%1x%2+%3+%4")
           .arg(frame.width())
           .arg(frame.height())
           .arg(frame.x() + 40)
           .arg(frame.y() + 40),
       QStringLiteral("File manager")});
  ASSERT_TRUE(file_manager.waitForStarted());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isActiveWindow(); }, 10000));
  // The drag starts with a press in the file manager: the last thing the user did was there.
  ASSERT_EQ(QProcess::execute(
                QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--classname"),
                 QStringLiteral("file-manager"), QStringLiteral("mousemove"),
                 QStringLiteral("--window"), QStringLiteral("%1"), QStringLiteral("10"),
                 QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")}),
            0);
  const std::vector<WId> before = Stacking();
  ASSERT_FALSE(before.empty());
  const WId manager_window = before.back();
  ASSERT_NE(manager_window, form->winId());

  const auto data = Dragged({UrlOf(journal)});
  EXPECT_TRUE(Drag(*data).drop);
  bool in_front = false;
  // A box that never has the focus is never answered: it fails the test rather than hold it up.
  QTimer::singleShot(20000, form.get(), [] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "the box after the drop never had the focus";
      static_cast<QDialog*>(box)->reject();
    }
  });
  bool answered = false;
  const int boxes = test::AnswerEachModal(
      [&](QDialog* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->text(),
                  QStringLiteral("File conversion complete"));
        in_front = InFrontOf(box->winId(), manager_window);
        answered = true;
        box->accept();
      },
      // The command runs from the event loop once the drop is over.
      [&] {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return answered && form->Command1->isEnabled(); }, 30000));
      });
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(in_front);
  EXPECT_EQ(test::ReadFile(folder / "TabDelimJournal.txt"), test::ReferenceConversion(kJournal));
  file_manager.kill();
  file_manager.waitForFinished();
}

}  // namespace
