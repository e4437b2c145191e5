#pragma once

// The agent creation page ("/agent/create") over AgentCreateController: four provider-type cards,
// then the chosen type's form with a bottom bar that creates the agent and goes on to its setup
// page. The body is built again, once per turn of the event loop, when the step, the type or a
// state the form shows changes; the text fields keep their values in the controller.

#include <QProperty>
#include <QWidget>

#include <vector>

class QScrollArea;
class QTimer;
class QPushButton;

namespace yorb::core {
class PageAppBar;
}

namespace yorb::agents {

class AgentCreateController;

class AgentCreatePage : public QWidget {
  Q_OBJECT
public:
  explicit AgentCreatePage(AgentCreateController& controller, QWidget* parent = nullptr);

  AgentCreateController& controller() const { return controller_; }
  void rebuildNow();

private:
  QWidget* buildChooser();
  QWidget* buildForm();
  QWidget* buildSubmitBar();
  void goBack();

  AgentCreateController& controller_;
  core::PageAppBar* appBar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* barHost_ = nullptr;
  QTimer* rebuild_ = nullptr;
  int shownStep_ = -1;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
