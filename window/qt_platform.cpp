#include "window/qt_platform.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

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
  // Plain text: a file name must never be taken for markup. Qt breaks lines at LF alone. The
  // program's texts are UTF-8, as Qt takes the names of files on Linux to be.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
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

void QtPlatform::EndProgram() { QApplication::quit(); }
