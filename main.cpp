#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "window/main_window.hpp"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KelthavenJournalParser"));
  QApplication::setApplicationVersion(QStringLiteral("1.00"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Lets the desktop match the window with its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(KJP_APP_ID));
  QIcon icon;
  for (const char* size : {"16", "32", "48"}) {
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(size)));
  }
  QApplication::setWindowIcon(icon);

  Form1 window;
  window.show();
  return QApplication::exec();
}
