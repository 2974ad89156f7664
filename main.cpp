#include <QApplication>
#include <QLocale>

#include "window/main_window.hpp"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KelthavenJournalParser"));
  QApplication::setApplicationVersion(QStringLiteral("1.00"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  Form1 window;
  window.show();
  return QApplication::exec();
}
