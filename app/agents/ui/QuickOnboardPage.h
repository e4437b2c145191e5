#pragma once

// The quick agent onboarding page ("/agent/quick-setup") over QuickOnboardController: the install
// types to choose from, then the install task with the waiting banner, then the online card with
// the way into the chat. The body is built again, once per turn of the event loop, when the
// controller's state changes.

#include <QProperty>
#include <QWidget>

#include <vector>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace yorb::agents {

class QuickOnboardController;

class QuickOnboardPage : public QWidget {
  Q_OBJECT
public:
  explicit QuickOnboardPage(QuickOnboardController& controller, QWidget* parent = nullptr);

  QuickOnboardController& controller() const { return controller_; }
  void rebuildNow();
  // The install-type sheet; the tapped row's type goes to switchType.
  void pickInstallType();

private:
  QWidget* buildBody();
  void buildSelectType(QVBoxLayout* column, QWidget* body);
  void buildInstall(QVBoxLayout* column, QWidget* body);
  void buildOnline(QVBoxLayout* column, QWidget* body);

  QuickOnboardController& controller_;
  QScrollArea* scroll_ = nullptr;
  QTimer* rebuild_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
