#pragma once

// AgentsTabController: the controller behind the agents tab of the home shell. The agent and
// category lists stay in AgentService and AgentCategoryService, which the page observes; the
// controller decides when they are reloaded (at start, on every switch to the tab, on pull to
// refresh, after each change it makes), writes every arrangement (category order and nesting, an
// agent's category and place) to the service and shows it only from the reloaded lists, and opens
// the agent pages. One instance serves the tab: the home shell's binding and the agent routes'
// binding both give it the shell's current tab, so it keeps following the tab whichever created
// it.

#include "agents/AgentPageOperations.h"
#include "core/async/Task.h"
#include "core/prefs/Preferences.h"
#include "core/state/Observable.h"
#include "records/Agent.h"

#include <QBindable>
#include <QObject>
#include <QPointer>
#include <QPropertyNotifier>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::auth {
class AuthService;
}
namespace yorb::im {
class ImService;
}

namespace yorb::agents {

class AgentService;
class AgentCategoryService;

// What the tab shows: agents by category (0) or by the host they run on (1).
enum class AgentsViewMode { byCategory = 0, byHost = 1 };

inline constexpr int kAgentsHomeTab = 1;

class AgentsTabController : public QObject {
  Q_OBJECT
public:
  // The home shell's current tab, read while `owner` lives.
  struct HomeTabSource {
    QPointer<QObject> owner;
    QBindable<int> index;
  };
  // Asks for one line of text (title, hint, initial text); none when cancelled.
  using AskText = std::function<core::Task<std::optional<QString>>(QString title, QString hint,
                                                                   QString initialText)>;
  using PreferencesSource = std::function<core::Preferences::Opened()>;

  static constexpr const char* kViewModeKey = "agents_view_mode";
  // Each view's scroll position.
  static constexpr const char* kCategoryScrollKey = "home_agents_scroll";
  static constexpr const char* kHostScrollKey = "home_agents_hostname_scroll";

  // The agent, category, chat and auth services are looked up in `registry` now.
  explicit AgentsTabController(core::ServiceRegistry& registry,
                               std::optional<HomeTabSource> homeTab = std::nullopt,
                               QObject* parent = nullptr);
  ~AgentsTabController() override;

  // Replaceable collaborators.
  OpenNamedRoute openNamedRoute;
  ShowToast showToast;
  EnsurePrivateSession ensurePrivateSession;
  AskText askText;
  PreferencesSource preferences; // the profile's store unless replaced

  core::Observable<int> viewMode{0};
  bool followsHomeTab() const { return homeTab_.has_value(); }

  // The registry's start hook.
  void onInit();
  core::Task<void> initialLoad();
  // Re-authenticates a connected socket, then reloads both lists (joining loads in flight).
  core::Task<void> reload();
  // Reloads when there is no home shell or it shows the agents tab.
  core::Task<void> reloadIfAgentsTabShown();
  void refreshAgents();

  void loadViewMode();
  void toggleViewMode();
  void saveViewMode(int value);
  // The stored scroll position of a view (0 when none), and storing one.
  int storedScroll(int mode) const;
  void storeScroll(int mode, int value);

  bool isOwnAgent(const Agent& agent) const;
  bool isAgentOnline(const Agent& agent) const;
  // Translated; the voice-short flag is set only in the view by host.
  QString providerLabel(const Agent& agent, bool voiceShort = false) const;
  // The translated label of a known client type, the trimmed text of another, empty for blank.
  static QString clientTypeLabel(const QString& clientType);

  core::Task<void> promptRenameCategory(QString categoryId, QString currentName);
  core::Task<void> renameCategory(QString categoryId, QString newName);
  core::Task<void> reorderCategories(QStringList orderedIds);
  core::Task<void> moveCategory(QString categoryId, QString newParentId, int index);
  core::Task<void> moveAgentToCategory(Agent agent, QString categoryId);
  // `index`: the drop position among the section's own agents.
  core::Task<void> reorderAgent(Agent agent, QString categoryId, int index);

  core::Task<void> openConnectionSecurity(Agent agent);
  core::Task<void> openScopes(Agent agent);
  core::Task<void> openEdit(Agent agent);
  core::Task<void> openProfile(Agent agent);
  core::Task<void> openChat(Agent agent);
  core::Task<void> openQuickSetup();
  core::Task<void> openCreate();
  void showEditorResult(const QVariant& routeResult);

  AgentService* agentService() const;
  AgentCategoryService* categoryService() const;

private:
  core::Task<QVariant> openRoute(QString name, QVariant arguments,
                                 QMap<QString, QString> parameters = {});
  void toast(const QString& text, bool isError);
  QList<Agent> ownAgentsIn(const QString& categoryId) const;
  std::shared_ptr<core::Preferences> preferenceStore() const;

  QPointer<AgentService> agents_;
  QPointer<AgentCategoryService> categories_;
  QPointer<im::ImService> im_;
  QPointer<auth::AuthService> auth_;
  std::optional<HomeTabSource> homeTab_;
  QPropertyNotifier homeTabWorker_;
};

} // namespace yorb::agents
