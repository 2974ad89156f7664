#include "window/main_window.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include "tests/support/scripted_platform.hpp"

namespace {

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<test::ScriptedPlatform>("");
    platform = scripted.get();
    form = std::make_unique<Form1>(std::move(scripted));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  test::ScriptedPlatform* platform = nullptr;
  std::unique_ptr<Form1> form;
};

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThemInTwips) {
  // The pixel figures below are the layout's twips at 96 dots an inch.
  ASSERT_EQ(form->screen()->logicalDotsPerInchX(), 96);
  ASSERT_EQ(form->screen()->logicalDotsPerInchY(), 96);
  EXPECT_EQ(form->size(), QSize(400, 271));
  const struct {
    QWidget* widget;
    QRect pixels;
  } rows[] = {
      {form->Label1, QRect(45, 6, 311, 31)},   {form->Command1, QRect(88, 36, 224, 31)},
      {form->Text1, QRect(1, 81, 399, 62)},    {form->Label2, QRect(13, 154, 363, 68)},
      {form->Label3, QRect(19, 227, 363, 45)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.widget->geometry(), row.pixels) << row.widget->metaObject()->className();
  }
  EXPECT_EQ(TwipsToPixels(1440, 144), 144);
  EXPECT_EQ(TwipsToPixels(6000, 120), 500);
}

TEST_F(MainWindowTest, IsAFixedWindowWithACloseBoxOnly) {
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form->windowTitle(), "Kelthaven Journal Converter");
  const QRect screen = form->screen()->availableGeometry();
  // Within what a window frame may shift it by.
  EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 6);
}

TEST_F(MainWindowTest, ShowsItsTexts) {
  EXPECT_EQ(form->Label1->text(), "Kelthaven Journal Converter");
  EXPECT_EQ(form->Label1->font().pointSizeF(), 15);
  EXPECT_EQ(form->Command1->text(), "Browse to Journal and Create File");
  EXPECT_EQ(form->Text1->toPlainText(),
            "This program creates a copy of your journal entitled \n"
            "\"TabDelimJournal.txt\" in your Kelthaven folder. The \n"
            "resulting file can then be manipulated with Excel or Access.\n");
  EXPECT_EQ(form->Text1->font().pointSizeF(), 9.75);
  EXPECT_TRUE(form->Text1->isReadOnly());
  EXPECT_EQ(form->Text1->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(form->Text1->palette().color(QPalette::Base), form->palette().color(QPalette::Button));
  EXPECT_TRUE(form->Label2->text().contains("Kelthaven"));
  EXPECT_TRUE(form->Label2->text().contains("trademark"));
  EXPECT_TRUE(form->Label3->text().startsWith("KelthavenJournalParser 1.00"));
  for (const QLabel* notice : {form->Label2, form->Label3}) {
    EXPECT_TRUE(notice->wordWrap());
    EXPECT_TRUE(notice->alignment() & Qt::AlignHCenter);
  }
}

TEST_F(MainWindowTest, TheButtonHasTheFocusAndLeadsTheTabOrder) {
  EXPECT_EQ(QApplication::focusWidget(), form->Command1);
  // The chain also runs through the text box's own parts; only the controls' order counts.
  const std::vector<const QWidget*> controls = {form->Command1, form->Label1, form->Text1,
                                                form->Label2, form->Label3};
  std::vector<const QWidget*> order;
  const QWidget* widget = form->Command1;
  do {
    if (std::find(controls.begin(), controls.end(), widget) != controls.end()) {
      order.push_back(widget);
    }
    widget = widget->nextInFocusChain();
  } while (widget != form->Command1);
  EXPECT_EQ(order, controls);
}

TEST_F(MainWindowTest, ClickEnterAndSpaceRunTheConvertCommandUnderABusyCursor) {
  Qt::CursorShape during = Qt::ArrowCursor;
  platform->on_open = [&] { during = form->cursor().shape(); };
  const auto runs = [&] { return platform->dialog_titles.size(); };

  QTest::mouseClick(form->Command1, Qt::LeftButton);
  EXPECT_EQ(runs(), 1u);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    QTest::keyClick(form->Command1, key);
  }
  EXPECT_EQ(runs(), 4u);
  EXPECT_EQ(platform->dialog_titles.front(), "Browse to Journal");
  EXPECT_EQ(during, Qt::WaitCursor);
  EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
