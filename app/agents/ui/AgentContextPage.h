#pragma once

// The context file page ("/agent/context") over AgentContextController: a full-page monospace
// editor of the agent's context file with a save action in the app bar (also Ctrl+S). While the
// text loads a progress indicator shows; a failed load shows an error with a retry, and nothing
// can be saved until the text has loaded.

#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QPushButton;
class QStackedWidget;
class QTextEdit;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::agents {

class AgentContextController;

class AgentContextPage : public QWidget {
  Q_OBJECT
public:
  explicit AgentContextPage(AgentContextController& controller, QWidget* parent = nullptr);

  AgentContextController& controller() const { return controller_; }
  QPushButton* saveButton() const { return save_; }
  QTextEdit* editor() const { return editor_; }
  // 0 the progress indicator, 1 the failed load, 2 the editor.
  int shownState() const;

private:
  void sync();

  AgentContextController& controller_;
  QPushButton* save_ = nullptr;
  core::CircularProgressIndicator* saving_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QTextEdit* editor_ = nullptr;
  QPushButton* retry_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
