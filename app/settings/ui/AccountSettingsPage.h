#pragma once

// AccountSettingsPage: the page of "/settings". Appearance, general, external integrations and
// chat settings, each row showing a service's value and handing its action to that service. The
// page holds nothing itself: its rows are rebuilt whenever a value they show changes, while the
// loads run only when the page opens and when the theme or the language changes.

#include "core/async/Task.h"
#include "settings/UserSettingsService.h"
#include "settings/ui/ChatSettingChoices.h"

#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace yorb::core {
class ServiceRegistry;
class ModalRoute;
} // namespace yorb::core

namespace yorb::settings {

class AccountSettingsPage : public QWidget {
  Q_OBJECT
public:
  explicit AccountSettingsPage(core::ServiceRegistry& registry, QWidget* parent = nullptr);
  ~AccountSettingsPage() override;

  // The chat card's rows by object name, for the page's own tests.
  QStringList chatRowNames() const;

protected:
  void changeEvent(QEvent* event) override;

private:
  void prepare();
  void scheduleRebuild();
  void rebuild();
  QWidget* buildChatCard(QWidget* parent);
  bool busy() const;

  core::ServiceRegistry& registry_;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  bool rebuildPending_ = false;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::settings
