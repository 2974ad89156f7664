/*
 * Starts the Qt program: names it, fixes the locale to US English, sets the icon and runs the
 * event loop, whose result becomes the exit code.
 */
#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "conversion/app_info.hpp"
#include "window/main_window.hpp"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral(KJP_APP_TITLE));
  QApplication::setApplicationVersion(QStringLiteral(KJP_VERSION_TEXT));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Lets the desktop match the window with its menu entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(KJP_APP_ID));
  QIcon icon;
  for (const char* size : {"16", "32", "48"}) {
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(size)));
  }
  QApplication::setWindowIcon(icon);

  // Declared after app, so it is destroyed before the QApplication it needs.
  Form1 window;
  window.show();
  return QApplication::exec();
}
