#pragma once

// The agent edit page ("/agent/edit") over AgentEditController: the app bar with the save button,
// the name and the introduction with its insert-id and expand buttons.

#include <QProperty>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace yorb::agents {

class AgentEditController;

class AgentEditPage : public QWidget {
  Q_OBJECT
public:
  explicit AgentEditPage(AgentEditController& controller, QWidget* parent = nullptr);

  AgentEditController& controller() const { return controller_; }

private:
  void showSaveState();
  void showFieldErrors();

  AgentEditController& controller_;
  QPushButton* save_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* nameError_ = nullptr;
  QPlainTextEdit* introduction_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
