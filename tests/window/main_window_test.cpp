#include "window/main_window.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>

#include "conversion/app_info.hpp"
#include "tests/support/qt_modals.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/test_support.hpp"
#include "tests/window/main_window_fixture.hpp"
#include "window/convert_command.hpp"
#include "window/form1_layout.hpp"

namespace {

// The window's controls in the table's order.
std::array<QWidget*, 5> ControlsOf(const Form1& form) {
  return {form.Command1, form.Label1, form.Text1, form.Label2, form.Label3};
}

// Where the placement for this screen and scale puts every control, and the window's size.
void ExpectPlaced(const Form1& form, double scale) {
  const Form1Layout::Placement place =
      Form1Layout::Place(form.screen()->logicalDotsPerInchY(), scale);
  EXPECT_EQ(form.size(), QSize(place.client_width, place.client_height));
  const auto controls = ControlsOf(form);
  for (std::size_t row = 0; row < controls.size(); ++row) {
    const Form1Layout::Rect& r = place.controls[row];
    EXPECT_EQ(controls[row]->geometry(), QRect(r.left, r.top, r.width, r.height))
        << Form1Layout::kControls[row].name;
  }
}

// The application's font, made larger for one test and given back after it.
class LargerFont {
 public:
  explicit LargerFont(double factor) : before_(QApplication::font()) {
    QFont larger = before_;
    larger.setPointSizeF(before_.pointSizeF() * factor);
    QApplication::setFont(larger);
  }
  ~LargerFont() { QApplication::setFont(before_); }

 private:
  QFont before_;
};

using test::MainWindowTest;

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThemAtTheDefaultFont) {
  ExpectPlaced(*form, 1);
}

// The box of what the window paints within `visible`, the part of `region` that shows, besides
// `background`: its left, top, right and bottom pixels, relative to the region.
QRect InkWithin(const QImage& window, const QRect& region, const QRect& visible,
                const QColor& background) {
  int left = region.width(), top = region.height(), right = -1, bottom = -1;
  for (int y = visible.top(); y <= visible.bottom(); ++y) {
    for (int x = visible.left(); x <= visible.right(); ++x) {
      if (window.pixelColor(x, y) == background) continue;
      left = std::min(left, x - region.left());
      right = std::max(right, x - region.left());
      top = std::min(top, y - region.top());
      bottom = std::max(bottom, y - region.top());
    }
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// What every text of the window must do at any DPI and font: lie wholly within its control and
// within the client area, with a pixel clear of each edge (a cut text's ink runs to the edge);
// the explanation keep its three lines; the window lie within the work area; and the heading
// and the explanation grow with the application's font beyond the 9 points the table goes with.
void ExpectEveryTextFits(Form1& form, double application_points) {
  const QImage window = form.grab().toImage();
  ASSERT_EQ(window.size() / window.devicePixelRatio(), form.size());
  const qreal ratio = window.devicePixelRatio();
  const struct {
    const char* name;
    const QWidget* control;
    QColor background;
  } rows[] = {
      {"Label1", form.Label1, form.palette().color(QPalette::Window)},
      {"Text1", form.Text1, form.Text1->palette().color(QPalette::Base)},
      {"Label2", form.Label2, form.palette().color(QPalette::Window)},
      {"Label3", form.Label3, form.palette().color(QPalette::Window)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QRect at = row.control->geometry();
    const QRect region(at.topLeft() * ratio, at.size() * ratio);
    QRect visible = region.intersected(window.rect());
    // The heading's last row lies under the button's first, as the table has it.
    for (const QWidget* below : ControlsOf(form)) {
      const QRect other(below->geometry().topLeft() * ratio, below->geometry().size() * ratio);
      if (other.top() > region.top() && other.intersects(region)) {
        visible.setBottom(std::min(visible.bottom(), other.top() - 1));
      }
    }
    const QRect ink = InkWithin(window, region, visible, row.background);
    ASSERT_GE(ink.right(), 0) << "nothing drawn";
    EXPECT_GE(ink.left(), 1);
    EXPECT_GE(ink.top(), 1);
    EXPECT_LE(ink.right(), visible.width() - 2);
    EXPECT_LE(ink.bottom(), visible.height() - 2);
  }
  EXPECT_LE(form.Command1->sizeHint().width(), form.Command1->width());
  EXPECT_LE(form.Command1->sizeHint().height(), form.Command1->height());
  // Each of the explanation's three lines stays one line.
  const QTextDocument* text = form.Text1->document();
  int lines = 0;
  for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
    lines += block.layout()->lineCount();
  }
  EXPECT_EQ(lines, 4);

  EXPECT_TRUE(form.screen()->availableGeometry().contains(form.frameGeometry()))
      << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
      << form.frameGeometry().width() << "x" << form.frameGeometry().height();
  // Shrunk below the application's font only where the work area is too small.
  const double shrink = form.Label2->font().pointSizeF() / application_points;
  EXPECT_LE(shrink, 1);
  const double grown = std::max(1.0, application_points / 9) * shrink;
  EXPECT_DOUBLE_EQ(form.Label1->font().pointSizeF(), 15 * grown);
  EXPECT_DOUBLE_EQ(form.Text1->font().pointSizeF(), 9.75 * grown);
  std::cout << form.screen()->logicalDotsPerInchY() << " dpi, scale factor " << ratio
            << ", application font " << application_points << " pt: client " << form.width()
            << " x " << form.height() << ", fonts shrunk by " << shrink << ", heading "
            << form.Label1->font().pointSizeF() << " pt, explanation "
            << form.Text1->font().pointSizeF() << " pt, in "
            << form.screen()->availableGeometry().width() << " x "
            << form.screen()->availableGeometry().height() << "\n";
}

// A larger application font grows the whole window, the heading and the explanation with it,
// until every text fits; where the work area is too small for that, the window is as large as
// it allows and every font smaller by as much as the texts need.
TEST(MainWindowFonts, ALargerFontGrowsTheWindowAndEveryFontUntilEveryTextFits) {
  const double points = QApplication::font().pointSizeF();
  int before = 0;
  for (const double factor : {1.0, 1.25, 1.6, 2.0}) {
    SCOPED_TRACE(factor);
    const LargerFont larger(factor);
    Form1 form(std::make_unique<test::ScriptedPlatform>(""));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ExpectEveryTextFits(form, points * factor);
    if (factor == 1.0) {
      before = form.Label1->fontMetrics().height();
    } else {
      EXPECT_GT(form.width(),
                Form1Layout::Place(form.screen()->logicalDotsPerInchY()).client_width);
    }
    if (factor == 2.0) {
      EXPECT_GT(form.Label1->fontMetrics().height(), before * 5 / 4);
    }
  }
}

TEST_F(MainWindowTest, IsAFixedWindowWithACloseBoxOnly) {
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form->windowTitle(), KJP_DISPLAY_NAME);
  const QRect screen = form->screen()->availableGeometry();
  // Within what a window frame may shift it by.
  EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 6);
}

TEST_F(MainWindowTest, ShowsItsTexts) {
  EXPECT_EQ(form->Label1->text(), KJP_DISPLAY_NAME);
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
  EXPECT_TRUE(form->Label3->text().startsWith(KJP_APP_TITLE " " KJP_VERSION_TEXT " "));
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

// No key traps the focus, and none ends the program: Escape belongs to dialogs.
TEST_F(MainWindowTest, TabClicksAndEscapeLeaveTheFocusOnTheButtonAndTheWindowOpen) {
  QTest::mouseClick(form->Text1->viewport(), Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), form->Command1);
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape}) {
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(QApplication::focusWidget(), form->Command1) << key;
  }
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(platform->dialog_titles.empty());
}

// Whatever presses the button while the command runs, the dialog is asked for once; once the
// command is over the button takes clicks and the focus again.
TEST_F(MainWindowTest, TheCommandRunsOnceAtATimeAndGivesTheFocusBackToTheButton) {
  const struct {
    const char* name;
    std::function<void()> press;
  } presses[] = {
      {"a click", [&] { form->Command1->click(); }},
      {"Enter", [&] { QTest::keyClick(form->Command1, Qt::Key_Return); }},
      {"the accessible press",
       [&] {
         QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form->Command1);
         button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
       }},
      {"a queued click",
       [&] {
         QTimer::singleShot(0, form->Command1, &QPushButton::click);
         QCoreApplication::processEvents();
       }},
      // What reaches the command even with the button disabled: its signal, from the queue.
      {"a queued clicked signal",
       [&] {
         QMetaObject::invokeMethod(form->Command1, "clicked", Qt::QueuedConnection,
                                   Q_ARG(bool, false));
         QCoreApplication::processEvents();
       }},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.name);
    platform->dialog_titles.clear();
    bool enabled_during = true;
    platform->on_open = [&] {
      // Pressed during the first dialog only, so that a second shows as a count, not a loop.
      if (platform->dialog_titles.size() > 1) return;
      enabled_during = form->Command1->isEnabled();
      press.press();
    };
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(platform->dialog_titles.size(), 1u);
    EXPECT_FALSE(enabled_during);
    EXPECT_TRUE(form->Command1->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), form->Command1);
  }
}

// What a screen reader is told: the window's title and what the tool does, the button as the
// default one, and the explanation by a name of its own.
TEST_F(MainWindowTest, ScreenReadersHearTheWindowsPurposeAndItsDefaultButton) {
  const QString explanation = form->Text1->toPlainText();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), KJP_DISPLAY_NAME);
  EXPECT_EQ(window->text(QAccessible::Description), explanation);

  const struct {
    QWidget* widget;
    QAccessible::Role role;
    QString name;
  } rows[] = {
      {form->Command1, QAccessible::Button, "Browse to Journal and Create File"},
      {form->Label1, QAccessible::StaticText, KJP_DISPLAY_NAME},
      {form->Text1, QAccessible::EditableText, "About this program"},
      {form->Label2, QAccessible::StaticText, form->Label2->text()},
      {form->Label3, QAccessible::StaticText, form->Label3->text()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name.toStdString());
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(row.widget);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->role(), row.role);
    EXPECT_EQ(control->text(QAccessible::Name), row.name);
    EXPECT_EQ(control->parent(), window);
  }
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(form->Command1);
  EXPECT_TRUE(button->state().defaultButton);
  EXPECT_TRUE(button->state().focused);
  // No access key: the caption is the one the window was designed with, and no Alt key
  // presses it.
  EXPECT_FALSE(form->Command1->text().contains('&'));
  for (const QString& keys :
       button->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction())) {
    EXPECT_FALSE(keys.contains("Alt")) << keys.toStdString();
  }
  QAccessibleInterface* text = QAccessible::queryAccessibleInterface(form->Text1);
  EXPECT_TRUE(text->state().readOnly);
  EXPECT_FALSE(text->state().focusable);
  EXPECT_EQ(text->textInterface()->text(0, text->textInterface()->characterCount()), explanation);
}

// With Qt's own dialog and boxes: a folder in the copy's place brings up the retry prompt and
// the failure's notice; after them, and after a cancelled dialog, the focus is back on the
// button and the button takes clicks again.
TEST(MainWindowDialogs, AfterTheDialogAndTheBoxesTheFocusIsBackOnTheButton) {
  test::TempDir folder;
  test::WriteFile(folder / "journal.txt", "Day 1<P>");
  std::filesystem::create_directory(test::PathOf(folder / "TabDelimJournal.txt"));
  const QString journal = QFile::decodeName((folder / "journal.txt").c_str());
  const test::KeepCurrentDirectory keep_directory;
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "a folder in the way" : "cancelled");
    Form1 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    std::vector<std::string> answered;
    const int modals = test::AnswerEachModal(
        [&](QDialog* modal) {
          if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            answered.push_back("dialog " + dialog->windowTitle().toStdString());
            if (!choose) return dialog->reject();
            // The dialog is active, so its file name box has the focus: the name goes there,
            // where selectFile() would leave a focused box alone.
            auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(name, nullptr);
            name->setText(journal);
            modal->accept();
          } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answered.push_back("box " + box->text().section('\n', -1).toStdString());
            QTest::keyClick(box, Qt::Key_Escape);
          }
        },
        [&] { QTest::mouseClick(form.Command1, Qt::LeftButton); });
    const std::vector<std::string> expected =
        choose ? std::vector<std::string>{"dialog Browse to Journal", "box Try again?",
                                          "box " + std::string(kCopyFailedNotice)}
               : std::vector<std::string>{"dialog Browse to Journal"};
    EXPECT_EQ(answered, expected);
    EXPECT_EQ(modals, static_cast<int>(expected.size()));
    EXPECT_TRUE(form.Command1->isEnabled());
    // The window's focus is on the button, and is the keyboard's once the window is active
    // again (without a window manager, when it is told to be).
    EXPECT_EQ(form.focusWidget(), form.Command1);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.Command1);
  }
}

}  // namespace
