#include "window/qt_platform.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>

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

}  // namespace
