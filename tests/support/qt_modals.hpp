#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

namespace test {

// Runs `run` and answers each of Qt's real dialogs and boxes that it brings up, exactly once:
// a modal window is handed to `answer` when it is the active window (its focus has settled
// by then), and the next one is looked for only once it has gone. Returns how many there were.
inline int AnswerEachModal(const std::function<void(QDialog*)>& answer,
                           const std::function<void()>& run) {
  int answered = 0;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    QPointer<QDialog> modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!modal || QApplication::activeWindow() != modal) return;
    ++answered;
    answer(modal);
    // Hidden is gone: its modal loop ends as soon as this returns.
    const auto gone = [&] { return !modal || !modal->isVisible(); };
    if (!QTest::qWaitFor(gone, 10000)) {
      ADD_FAILURE() << "the answer left " << modal->metaObject()->className() << " \""
                    << modal->windowTitle().toStdString() << "\" open";
      modal->reject();
    }
  });
  look.start(10);
  run();
  return answered;
}

}  // namespace test
