#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "window/platform.hpp"

class QDropEvent;
class QLabel;
class QPushButton;
class QTextEdit;

// The program's only window: what the tool does, the notices, and the one button.
class Form1 : public QWidget {
  Q_OBJECT

 public:
  // Without a platform of its own the window asks the user through Qt's dialogs.
  explicit Form1(std::unique_ptr<Platform> platform = nullptr);
  ~Form1() override;

  // Made in the layout table's order, which is the tab order: only the button takes the focus,
  // and Qt leaves the chain of controls that take none in the order they were made.
  QPushButton* Command1 = nullptr;
  QLabel* Label1 = nullptr;
  QTextEdit* Text1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;

 protected:
  // A journal dropped on the window is converted as if it had been chosen in the dialog.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Command1_Click();
  // The journal that a drag brings and the window takes, or empty when it is refused.
  std::string JournalOf(const QDropEvent& event) const;
  void RunCommand(const std::function<void()>& command);

  std::unique_ptr<Platform> platform_;
  bool busy_ = false;
};
