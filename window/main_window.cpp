#include "window/main_window.hpp"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "window/convert_command.hpp"
#include "window/form1_layout.hpp"
#include "window/journal_drop.hpp"
#include "window/qt_platform.hpp"

namespace {

using Form1Layout::Control;
using Form1Layout::Kind;

// The heading and the explanation keep the look they were designed in; where that face is
// missing, the desktop's sans-serif takes its place.
QFont DesignFont(const char* face, double points) {
  QFont font(QString::fromUtf8(face));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  return font;
}

// The size of a font in points, whether it was given in points or in pixels.
double PointsOf(const QFont& font, qreal dots_per_inch) {
  return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / dots_per_inch;
}

QLabel* MakeLabel(const Control& row, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(row.text), parent);
  if (row.alignment == Form1Layout::Alignment::CentredWrapped) {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
  } else {
    label->setAlignment(Qt::AlignCenter);
  }
  return label;
}

QTextEdit* MakeTextBox(const Control& row, QWidget* parent) {
  auto* box = new QTextEdit(parent);
  box->setFrameShape(QFrame::NoFrame);
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::NoFocus);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette face = box->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  box->setPalette(face);
  // Qt breaks lines at LF alone.
  box->setPlainText(
      QString::fromUtf8(row.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  box->selectAll();
  box->setAlignment(Qt::AlignHCenter);
  box->moveCursor(QTextCursor::Start);
  return box;
}

QWidget* MakeControl(const Control& row, QWidget* parent) {
  switch (row.kind) {
    case Kind::PushButton: {
      auto* button = new QPushButton(QString::fromUtf8(row.text), parent);
      // The one button is what Enter presses, and screen readers say so.
      button->setDefault(true);
      return button;
    }
    case Kind::Label:
      return MakeLabel(row, parent);
    case Kind::TextBox:
      return MakeTextBox(row, parent);
  }
  return nullptr;
}

QRect ToQRect(const Form1Layout::Rect& rect) {
  return {rect.left, rect.top, rect.width, rect.height};
}

Form1Layout::Rect FromQRect(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Where a label draws its text in a `room`-sized label: aligned and wrapped as it does.
Form1Layout::Rect LabelExtent(const QLabel& label, const Form1Layout::Rect& room) {
  const int wrap = label.wordWrap() ? Qt::TextWordWrap : 0;
  return FromQRect(label.fontMetrics().boundingRect(QRect(0, 0, room.width, room.height),
                                                    static_cast<int>(label.alignment()) | wrap,
                                                    label.text()));
}

// Where the text box lays out its lines in a `room`-sized box, down to the last that holds
// text; wider than the room when one of them would wrap.
Form1Layout::Rect TextBoxExtent(const QTextEdit& box, const Form1Layout::Rect& room) {
  const std::unique_ptr<QTextDocument> text(box.document()->clone());
  text->setDefaultFont(box.font());
  text->setTextWidth(room.width);
  qreal bottom = 0;
  for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
    if (block.layout()->lineCount() > 1) return {0, 0, room.width + 1, room.height};
    if (block.length() > 1) bottom = text->documentLayout()->blockBoundingRect(block).bottom();
  }
  return {0, 0, room.width, static_cast<int>(std::ceil(bottom))};
}

// Where the button's text and its bevel need to be: its size hint, in the middle of it.
Form1Layout::Rect ButtonExtent(const QPushButton& button, const Form1Layout::Rect& room) {
  const QSize needed = button.sizeHint();
  return {(room.width - needed.width()) / 2, (room.height - needed.height()) / 2, needed.width(),
          needed.height()};
}

// Qt tells screen readers that a plain top-level widget is a client area; Form1 is a window,
// whose description they read when it opens. Qt's cache of interfaces owns what this makes.
QAccessibleInterface* AccessibleForm1(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("Form1") || !object->isWidgetType()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

Form1::Form1(std::unique_ptr<Platform> platform)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      platform_(platform ? std::move(platform) : std::make_unique<QtPlatform>(this)) {
  [[maybe_unused]] static const bool accessible_form1 =
      (QAccessible::installFactory(&AccessibleForm1), true);
  setWindowTitle(QString::fromUtf8(Form1Layout::kCaption));

  // Made in the table's order, which is the tab order.
  std::array<QWidget*, Form1Layout::kControls.size()> controls{};
  for (std::size_t row = 0; row < controls.size(); ++row) {
    const Control& control = Form1Layout::kControls[row];
    controls[row] = MakeControl(control, this);
  }
  Command1 = static_cast<QPushButton*>(controls[Form1Layout::Row::Command1]);
  Label1 = static_cast<QLabel*>(controls[Form1Layout::Row::Label1]);
  Text1 = static_cast<QTextEdit*>(controls[Form1Layout::Row::Text1]);
  Label2 = static_cast<QLabel*>(controls[Form1Layout::Row::Label2]);
  Label3 = static_cast<QLabel*>(controls[Form1Layout::Row::Label3]);

  // A screen reader reads the window's description when the window opens: what the tool does.
  setAccessibleDescription(Text1->toPlainText());
  Text1->setAccessibleName(QStringLiteral("About this program"));

  const QScreen* display = screen();
  const qreal dots_per_inch = display->logicalDotsPerInchY();
  // The system's font may be larger than the one the table was drawn for: the whole window and
  // its heading and explanation grow until every text fits, within the work area.
  const double system_points = PointsOf(font(), dots_per_inch);
  double fonts_shrunk_by = 0;
  const auto shrink_fonts = [&](double shrink) {
    if (shrink == fonts_shrunk_by) return;
    fonts_shrunk_by = shrink;
    QFont window_font = QApplication::font(this);
    window_font.setPointSizeF(Form1Layout::FontPoints(
        Form1Layout::kControls[Form1Layout::Row::Command1], system_points, shrink));
    // At the system's own size the window keeps no font of its own.
    setFont(shrink == 1 ? QFont() : window_font);
    for (std::size_t row = 0; row < controls.size(); ++row) {
      const Control& control = Form1Layout::kControls[row];
      if (!control.font.face) continue;
      controls[row]->setFont(
          DesignFont(control.font.face, Form1Layout::FontPoints(control, system_points, shrink)));
    }
  };
  const auto extent = [&](std::size_t row, const Form1Layout::Rect& room, double shrink) {
    shrink_fonts(shrink);
    switch (Form1Layout::kControls[row].kind) {
      case Kind::PushButton:
        return ButtonExtent(*Command1, room);
      case Kind::TextBox:
        return TextBoxExtent(*Text1, room);
      case Kind::Label:
        break;
    }
    return LabelExtent(*static_cast<const QLabel*>(controls[row]), room);
  };
  // The window's frame is the window manager's, unknown until it is shown: a caption's height
  // and a border on each side stand for it.
  const QRect work = display->availableGeometry();
  const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  const Form1Layout::Fit fit = Form1Layout::FitTexts(
      dots_per_inch, {work.width() - 2 * border, work.height() - caption - 2 * border}, extent);
  shrink_fonts(fit.shrink);
  const Form1Layout::Placement& place = fit.placement;
  setFixedSize(place.client_width, place.client_height);
  for (std::size_t row = 0; row < controls.size(); ++row) {
    controls[row]->setGeometry(ToQRect(place.controls[row]));
  }

  Command1->setFocus();
  // Only the window takes drops: the explanation would take them as text to insert, and, being
  // read-only, refuse them wherever it covers the window.
  setAcceptDrops(true);
  Text1->setAcceptDrops(false);
  Text1->viewport()->setAcceptDrops(false);

  // As the default button it answers Enter as well as Space.
  connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);

  // Centred; a window larger than the screen keeps its top left corner, and its caption, on it.
  const QPoint centred = work.center() - rect().center();
  move(std::max(centred.x(), work.left()), std::max(centred.y(), work.top()));
}

Form1::~Form1() = default;

void Form1::Command1_Click() {
  // The dialog and boxes are modal, yet a queued click or an accessibility action could still
  // reach the button while they are up: the command runs once at a time.
  if (busy_) return;
  RunCommand([this] { RunConvertCommand(*platform_); });
}

std::string Form1::JournalOf(const QDropEvent& event) const {
  // The journal is only read: a drag that offers no copy (a move would have its source delete
  // it) is refused.
  if (busy_ || !(event.possibleActions() & Qt::CopyAction)) return {};
  std::vector<std::string> items;
  for (const QUrl& url : event.mimeData()->urls()) {
    // File names are bytes on Linux, as the dialog gives them.
    items.push_back(url.isLocalFile() ? QFile::encodeName(url.toLocalFile()).toStdString() : "");
  }
  return JournalOfDrop(items);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

// A refused drag is ignored, so that the cursor says it cannot be dropped.
void Form1::dragMoveEvent(QDragMoveEvent* event) {
  if (JournalOf(*event).empty()) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void Form1::dropEvent(QDropEvent* event) {
  const std::string journal = JournalOf(*event);
  if (journal.empty()) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // The drag's source, the file manager, is the active window, and a box that this window opens
  // could stay behind it: the window comes to the front and asks for the focus, before the
  // command shows anything.
  raise();
  activateWindow();
  // The drag's source waits for the drop to be over, so the command runs after it, from the
  // event loop; until then the window is busy already, and takes no click and no other drop.
  busy_ = true;
  QMetaObject::invokeMethod(
      this,
      [this, journal] {
        RunCommand([this, &journal] { ConvertChosenJournal(*platform_, journal); });
      },
      Qt::QueuedConnection);
}

void Form1::RunCommand(const std::function<void()>& command) {
  busy_ = true;
  Command1->setEnabled(false);
  setCursor(Qt::WaitCursor);
  command();
  unsetCursor();
  Command1->setEnabled(true);
  busy_ = false;
  // Disabled, the button lost the focus; the window goes on where the user left it.
  Command1->setFocus();
}
