#include "window/main_window.hpp"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>

#include "window/convert_command.hpp"
#include "window/qt_platform.hpp"

namespace {

// Three lines, each ended by CR LF as the text box was written; Qt breaks lines at LF alone.
constexpr const char* kText1 =
    "This program creates a copy of your journal entitled \r\n"
    "\"TabDelimJournal.txt\" in your Kelthaven folder. The \r\n"
    "resulting file can then be manipulated with Excel or Access.\r\n";
constexpr const char* kLabel2 =
    "Kelthaven is a trademark of the publisher of Kelthaven. The name is used here only to say "
    "which game's journal this program reads.";
constexpr const char* kLabel3 =
    "KelthavenJournalParser 1.00 by the KelthavenJournalParser authors. Not supported by the "
    "publisher of Kelthaven; the authors are not liable for any harm it may do.";

// The heading and the explanation keep the look they were designed in; where that face is
// missing, the desktop's sans-serif takes its place.
QFont DesignFont(qreal points) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  return font;
}

}  // namespace

int TwipsToPixels(int twips, qreal dots_per_inch) { return qRound(twips * dots_per_inch / 1440); }

Form1::Form1(std::unique_ptr<Platform> platform)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Command1(new QPushButton(QStringLiteral("Browse to Journal and Create File"), this)),
      Label1(new QLabel(QStringLiteral("Kelthaven Journal Converter"), this)),
      Text1(new QTextEdit(this)),
      Label2(new QLabel(QString::fromUtf8(kLabel2), this)),
      Label3(new QLabel(QString::fromUtf8(kLabel3), this)),
      platform_(platform ? std::move(platform) : std::make_unique<QtPlatform>(this)) {
  setWindowTitle(QStringLiteral("Kelthaven Journal Converter"));

  const QScreen* display = screen();
  const qreal dpi_x = display->logicalDotsPerInchX();
  const qreal dpi_y = display->logicalDotsPerInchY();
  const auto place = [&](QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(TwipsToPixels(left, dpi_x), TwipsToPixels(top, dpi_y),
                        TwipsToPixels(width, dpi_x), TwipsToPixels(height, dpi_y));
  };
  setFixedSize(TwipsToPixels(6000, dpi_x), TwipsToPixels(4065, dpi_y));
  place(Label1, 668, 90, 4665, 465);
  place(Command1, 1320, 540, 3360, 465);
  place(Text1, 8, 1215, 5985, 930);
  place(Label2, 195, 2310, 5445, 1020);
  place(Label3, 285, 3405, 5445, 675);

  Label1->setAlignment(Qt::AlignCenter);
  Label1->setFont(DesignFont(15));

  Text1->setFont(DesignFont(9.75));
  Text1->setFrameShape(QFrame::NoFrame);
  Text1->setReadOnly(true);
  Text1->setFocusPolicy(Qt::NoFocus);
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette face = Text1->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  Text1->setPalette(face);
  Text1->setPlainText(
      QString::fromUtf8(kText1).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  Text1->selectAll();
  Text1->setAlignment(Qt::AlignHCenter);
  Text1->moveCursor(QTextCursor::Start);

  for (QLabel* notice : {Label2, Label3}) {
    notice->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    notice->setWordWrap(true);
  }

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
