#pragma once

// AgentSetupController: the setup page shown right after an agent is created ("/agent/setup").
// For an agent-API agent it holds whether the agent has connected, its credentials and the install
// task for the chosen kind of agent client, filled from the service's install guides; for any
// agent it opens the private chat or the full configuration. It never polls: the online state is
// that of the last agent record read.

#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"
#include "core/async/Task.h"
#include "core/state/Observable.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <optional>

namespace yorb::agents {

class AgentSetupController : public QObject {
  Q_OBJECT
public:
  explicit AgentSetupController(AgentService* agents = nullptr, QObject* parent = nullptr);

  AgentService* agentService() const { return agents_; }

  // --- given by the route binding (or a test) ---
  CopyTextToClipboard copyTextToClipboard;
  EnsurePrivateSession ensurePrivateSession;
  OpenNamedRoute openNamedRoute;
  CloseWithResult closeWithResult;
  ShowToast showToast;

  // --- state ---
  core::Observable<std::optional<Agent>> agent;
  core::Observable<QString> agentId;
  core::Observable<QString> apiEndpoint;
  core::Observable<QString> apiKey; // a secret: shown and copied only, never logged
  core::Observable<QString> apiKeyHint;
  core::ObservableList<AgentInstallTypeOption> installOptions;
  core::Observable<QString> selectedType; // normalised
  core::Observable<bool> loadingAgent{false};
  core::Observable<bool> refreshing{false};
  core::Observable<bool> loadingGuides{false};
  core::Observable<bool> navigating{false};
  // The agent was deleted (from its configuration, or it left the own-agents list): nothing
  // starts from this page any more.
  core::Observable<bool> agentGone{false};
  QString preferredType;
  QString defaultType;
  bool initialised() const { return initialised_; }

  // --- derived ---
  bool isAgentApi() const;
  bool isOnline() const;
  bool isBusy() const;
  std::optional<AgentInstallTypeOption> currentInstallOption() const;
  QString installTask() const;
  QString apiKeyDisplay() const;

  // The route's arguments: an Agent counts as {"agent": it}, a map as it is, anything else as
  // nothing.
  static QVariantMap readArguments(const QVariant& arguments);

  // --- operations ---
  // Starts initialize without waiting (the route binding's start).
  void onInit(const QVariant& arguments);
  core::Task<void> initialize(QVariant arguments);
  void applyAgent(const Agent& record);
  core::Task<void> loadAgent(QString id);
  core::Task<void> loadInstallGuides();
  void selectInitialType();
  void selectInstallType(const QString& type);
  core::Task<void> refreshAgent();
  core::Task<void> reloadAgent();
  core::Task<void> primaryAction();
  core::Task<void> openChat();
  core::Task<void> openAgentEdit();
  core::Task<void> copyInstallTask();
  core::Task<void> copyValue(QString text);
  void finish();

private:
  void noteAgentList();

  QPointer<AgentService> agents_;
  bool initialised_ = false;
  bool seenInList_ = false; // only an agent the list held can be seen leaving it
  QPropertyNotifier listWatch_;
};

} // namespace yorb::agents
