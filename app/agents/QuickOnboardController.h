#pragma once

// QuickOnboardController: the quick agent onboarding ("/agent/quick-setup"). The user picks the
// kind of agent client to connect; an agent-API agent is created for it at once under a free name,
// its install task is shown, and the agent is read again on a timer (every 4 s for two minutes,
// then every 10 s, giving up after ten) until it has connected. Then a first message goes to it in
// the private chat, which the page offers to open.

#include "agents/AgentOperationRecords.h"
#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"
#include "core/async/Task.h"
#include "core/async/TimerSource.h"
#include "core/state/Observable.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace yorb::agents {

enum class QuickOnboardStep { selectType, install, online };

class QuickOnboardController : public QObject {
  Q_OBJECT
public:
  // The polling schedule, in milliseconds of checks waited for.
  static constexpr int kFastIntervalMs = 4000;
  static constexpr int kSlowIntervalMs = 10000;
  static constexpr qint64 kFastPhaseMs = 120000;
  static constexpr qint64 kGiveUpMs = 600000;

  explicit QuickOnboardController(AgentService* agents = nullptr, QObject* parent = nullptr);
  ~QuickOnboardController() override;

  AgentService* agentService() const { return agents_; }

  // --- given by the route binding (or a test) ---
  CopyTextToClipboard copyTextToClipboard;
  SendMessageToAgent sendMessageToAgent;
  EnsurePrivateSession ensurePrivateSession;
  ShowToast showToast;
  // The chat socket's live presence of an agent; none without a chat service.
  std::function<bool(QString agentId)> presenceOnline;
  core::TimerSource* timers = &core::TimerSource::system();

  // --- state ---
  core::Observable<QuickOnboardStep> step{QuickOnboardStep::selectType};
  core::ObservableList<AgentInstallTypeOption> installOptions;
  core::Observable<QString> selectedType; // normalised
  core::Observable<std::optional<Agent>> agent;
  core::Observable<QString> agentId;
  core::Observable<QString> apiEndpoint;
  core::Observable<QString> apiKey; // a secret: shown and copied only, never logged
  core::Observable<bool> loadingGuides{false};
  core::Observable<bool> creating{false};
  core::Observable<bool> checking{false};
  core::Observable<bool> openingChat{false};
  core::Observable<bool> timedOut{false};
  core::Observable<bool> probeSent{false};
  QString defaultType; // normalised
  QString autoName;    // the name this page gave the agent
  bool probeStarted = false;
  qint64 waited = 0; // ms of the checks' intervals since polling (re)started

  // --- derived ---
  std::optional<AgentInstallTypeOption> optionForType(const QString& type) const;
  std::optional<AgentInstallTypeOption> currentInstallOption() const;
  QString installTask() const;
  bool hasInstallTask() const { return !installTask().isEmpty(); }
  static QString defaultAgentName(const AgentInstallTypeOption& option);
  // The base, or base-2 … base-99 when taken (compared without case); the base when all are.
  QString uniqueAgentName(const QString& base) const;
  bool pollPending() const { return pollSerial_ != 0; }
  bool isClosed() const { return closed_; }

  // --- operations ---
  // Starts loading the guides and refreshes the agents, so a chosen name is free.
  void onInit();
  void onClose();
  core::Task<void> loadInstallGuides();
  core::Task<void> chooseType(QString type);
  core::Task<void> switchType(QString type);
  core::Task<void> checkOnline();
  core::Task<void> keepWaiting();
  core::Task<void> openChat();
  void copyInstallTask();
  void applyAgent(const Agent& record);

private:
  void startPolling();
  void scheduleNextCheck();
  void stopPolling();
  core::Task<void> onPollTick(int intervalMs);
  core::Task<void> enterOnline();

  QPointer<AgentService> agents_;
  bool closed_ = false;
  quint64 pollSerial_ = 0; // the pending check's timer; 0: none
  quint64 nextSerial_ = 0;
};

} // namespace yorb::agents
