#include "window/main_window.hpp"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <array>
#include <string_view>

#include "window/convert_command.hpp"
#include "window/form1_layout.hpp"
#include "window/qt_platform.hpp"

namespace {

using Form1Layout::Control;
using Form1Layout::Kind;

// The heading and the explanation keep the look they were designed in; where that face is
// missing, the desktop's sans-serif takes its place.
QFont DesignFont(const Form1Layout::Font& design) {
  QFont font(QString::fromUtf8(design.face));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(design.points);
  return font;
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
    case Kind::PushButton:
      return new QPushButton(QString::fromUtf8(row.text), parent);
    case Kind::Label:
      return MakeLabel(row, parent);
    case Kind::TextBox:
      return MakeTextBox(row, parent);
  }
  return nullptr;
}

}  // namespace

int TwipsToPixels(int twips, qreal dots_per_inch) { return qRound(twips * dots_per_inch / 1440); }

Form1::Form1(std::unique_ptr<Platform> platform)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      platform_(platform ? std::move(platform) : std::make_unique<QtPlatform>(this)) {
  setWindowTitle(QString::fromUtf8(Form1Layout::kCaption));

  const QScreen* display = screen();
  const qreal dpi_x = display->logicalDotsPerInchX();
  const qreal dpi_y = display->logicalDotsPerInchY();
  setFixedSize(TwipsToPixels(Form1Layout::kClientWidth, dpi_x),
               TwipsToPixels(Form1Layout::kClientHeight, dpi_y));
  // Made in the table's order, which is the tab order.
  std::array<QWidget*, Form1Layout::kControls.size()> controls{};
  for (std::size_t row = 0; row < controls.size(); ++row) {
    const Control& control = Form1Layout::kControls[row];
    QWidget* widget = MakeControl(control, this);
    widget->setGeometry(TwipsToPixels(control.left, dpi_x), TwipsToPixels(control.top, dpi_y),
                        TwipsToPixels(control.width, dpi_x), TwipsToPixels(control.height, dpi_y));
    if (control.font.face) widget->setFont(DesignFont(control.font));
    controls[row] = widget;
  }
  const auto control = [&controls](std::string_view name) {
    return controls[Form1Layout::RowOf(name)];
  };
  Command1 = static_cast<QPushButton*>(control("Command1"));
  Label1 = static_cast<QLabel*>(control("Label1"));
  Text1 = static_cast<QTextEdit*>(control("Text1"));
  Label2 = static_cast<QLabel*>(control("Label2"));
  Label3 = static_cast<QLabel*>(control("Label3"));

  Command1->setFocus();

  connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
  // A plain window's push button answers Space only; users of such a window expect Enter too.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    new QShortcut(
        QKeySequence(key), Command1, [this] { Command1->click(); }, Qt::WidgetShortcut);
  }

  move(display->availableGeometry().center() - rect().center());
}

Form1::~Form1() = default;

void Form1::Command1_Click() {
  setCursor(Qt::WaitCursor);
  RunConvertCommand(*platform_);
  unsetCursor();
}
