#pragma once

// The agent edit page ("/agent/edit") over AgentEditController: the app bar with the save button,
// then one scrolling form: the first step card of an agent-API agent, the profile card, the name,
// the introduction with its insert-id and expand buttons, the category, the provider selector,
// the section of the chosen provider type and the danger zone. The parts that show the
// controller's observable state are built again, once per turn of the event loop, when it
// changes.

#include "agents/ui/AgentEditSections.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::agents {

class AgentEditController;
class AgentCategoriesController;
class AgentProfileAvatar;

class AgentEditPage : public QWidget {
  Q_OBJECT
public:
  explicit AgentEditPage(AgentEditController& controller,
                         WelcomeTextsEditorBuilder welcomeEditor = {},
                         core::ServiceRegistry* registry = nullptr, QWidget* parent = nullptr);
  ~AgentEditPage() override;

  AgentEditController& controller() const { return controller_; }
  QButtonGroup* providerSegments() const { return segments_; }

  // Builds the changing parts again now (the page does it by itself one turn after a change).
  void rebuildNow();
  // The category sheet; sets the category to the tapped row's.
  void openCategorySheet();

private:
  // A slot of the form whose content is built again from the controller's state.
  struct FormSlot {
    QWidget* host = nullptr;
    std::function<QWidget*(QWidget*)> build;
  };
  QWidget* addSlot(std::function<QWidget*(QWidget*)> build, QWidget* parent);
  void scheduleRebuild();
  void showSaveState();
  void showFieldErrors();
  void showProviderType();

  AgentEditController& controller_;
  WelcomeTextsEditorBuilder welcomeEditor_;
  core::ServiceRegistry* registry_ = nullptr;
  QPointer<AgentCategoriesController> categories_;
  bool ownsCategories_ = false;
  QPushButton* save_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* nameError_ = nullptr;
  QPlainTextEdit* introduction_ = nullptr;
  AgentProfileAvatar* avatar_ = nullptr;
  QLabel* profileName_ = nullptr;
  QButtonGroup* segments_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QTimer* rebuild_ = nullptr;
  std::vector<FormSlot> parts_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
