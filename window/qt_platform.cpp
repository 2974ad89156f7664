#include "window/qt_platform.hpp"

#include <spawn.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>

#include "conversion/os_file.hpp"

namespace {

// Where the dialog starts: in the folder it was last in, which Qt's dialog keeps in its own
// settings (as Windows' dialog keeps its own), in this run or an earlier one; of a folder that
// is gone, Qt takes the one above it. Without that, in the current directory, where Qt's dialog
// starts by itself.
QString StartFolder() {
  const QSettings history(QSettings::UserScope, QStringLiteral("QtProject"));
  const QUrl last = history.value(QStringLiteral("FileDialog/lastVisited")).toUrl();
  return last.isLocalFile() ? last.toLocalFile() : QDir::currentPath();
}

// The dialog records the folder it was showing, which is not the journal's when the journal's
// path was typed in full (in Qt's dialog or GTK's): the journal's folder goes in its place, once
// the dialog has gone and saved its own.
void KeepFolderOf(const QString& chosen) {
  QSettings history(QSettings::UserScope, QStringLiteral("QtProject"));
  history.setValue(QStringLiteral("FileDialog/lastVisited"),
                   QUrl::fromLocalFile(QFileInfo(chosen).absolutePath()).toString());
  history.sync();
  if (history.status() != QSettings::NoError) {
    qWarning("The open dialog's folder could not be kept in %s",
             qUtf8Printable(history.fileName()));
  }
}

// The program's texts are UTF-8; Qt breaks lines at LF alone.
QString Shown(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

std::string QtPlatform::ShowOpen(const std::string& DialogTitle) {
  const QString chosen =
      QFileDialog::getOpenFileName(parent_, QString::fromStdString(DialogTitle), StartFolder());
  if (!chosen.isEmpty()) KeepFolderOf(chosen);
  // File names are bytes on Linux; encodeName gives back the very bytes of the chosen name.
  return QFile::encodeName(chosen).toStdString();
}

Module1::Answer QtPlatform::ShowMessage(const std::string& prompt, Buttons buttons,
                                        const std::string& title, Icon icon) {
  QMessageBox box(parent_);
  box.setWindowTitle(QString::fromStdString(title));
  // Plain text: a file name must never be taken for markup. The program's texts are UTF-8, as
  // Qt takes the names of files on Linux to be.
  box.setTextFormat(Qt::PlainText);
  box.setText(Shown(prompt));
  box.setIcon(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
  if (buttons == Buttons::YesNoCancel) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Module1::Answer::Yes;
    case QMessageBox::No:
      return Module1::Answer::No;
    case QMessageBox::Ok:
      return Module1::Answer::Ok;
    default:  // Cancel, Escape or the close box
      return Module1::Answer::Cancel;
  }
}

std::size_t QtPlatform::ShowNotice(const std::string& notice,
                                   const std::vector<std::string>& more) {
  QMessageBox box(parent_);
  box.setTextFormat(Qt::PlainText);
  box.setText(Shown(notice));
  box.setIcon(QMessageBox::NoIcon);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  std::vector<QPushButton*> buttons;
  for (const std::string& text : more) {
    buttons.push_back(box.addButton(QString::fromStdString(text), QMessageBox::ActionRole));
  }
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return i + 1;
  }
  return 0;
}

std::error_code QtPlatform::ShowInFolder(const std::string& file) {
  // The desktop's own way, which the file managers of GNOME, KDE, Xfce, MATE and Cinnamon
  // serve; D-Bus starts one if none is running.
  const QString uri = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(file)))
                          .toString(QUrl::FullyEncoded);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{uri} << QString();
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  if (reply.type() == QDBusMessage::ReplyMessage) return {};
  // Without such a file manager, the folder alone, opened as the desktop opens folders.
  qWarning("The file manager could not show %s over D-Bus (%s); the folder is opened instead",
           qUtf8Printable(uri), qUtf8Printable(reply.errorMessage()));
  return Start("xdg-open", {Module1::os::SplitPath(file).first});
}

std::string QtPlatform::FindLibreOffice() {
  return QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("soffice"))).toStdString();
}

std::error_code QtPlatform::Start(const std::string& program,
                                  const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  return {error, std::generic_category()};
}

void QtPlatform::EndProgram() { QApplication::quit(); }
