#pragma once

// What the system page's connector panel shows and does: the connector's status, its info rows
// and the actions on offer (install, start, upgrade or the queued-upgrade hint), read from the
// controller; and the panel's own operations, one at a time under its busy flag. The panel widget
// draws it and redraws on `changed`.

#include "core/async/Task.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPropertyNotifier>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace yorb::core {
class TimerSource;
}

namespace yorb::connector {

class ConnectorController;

enum class ConnectorPanelStatus { running, stopped, notInstalled };

enum class ConnectorPanelAction { installConnector, start, upgrade, upgradeQueued };

struct ConnectorInfoRow {
  QString label;
  QString value;
  bool operator==(const ConnectorInfoRow&) const = default;
};

class ConnectorPanelState : public QObject {
  Q_OBJECT
public:
  // `clock`: the wall clock the queued upgrade is measured on (the controller's when unset);
  // `timers`: where the end of the queued wait is scheduled (the controller's when unset).
  explicit ConnectorPanelState(ConnectorController* controller,
                               std::function<QDateTime()> clock = {},
                               core::TimerSource* timers = nullptr, QObject* parent = nullptr);
  ~ConnectorPanelState() override;

  ConnectorController* controller() const;
  bool busy() const { return busy_; }

  // Installed as the panel counts it: found on the path, or answering.
  bool installed() const;
  ConnectorPanelStatus status() const;
  // PID, uptime and agent count while running; installed and latest version when installed.
  QList<ConnectorInfoRow> infoRows() const;
  // The actions card's entries in order; empty when the card is not shown.
  QList<ConnectorPanelAction> actions() const;
  // The version an upgrade goes to (the latest known).
  QString latestVersion() const;
  bool isUpgradeAvailable() const;
  bool isUpgradeQueued() const;

  // The output of the install started from this panel while it runs and after it failed; empty
  // before, and once it succeeded.
  QString installLog() const;
  // Why the last install started from this panel failed; none while one runs or after success.
  std::optional<QString> installFailure() const { return installFailure_; }

  // Sets busy, awaits the operation, clears busy (only while this state lives).
  core::Task<void> runBusy(std::function<core::Task<void>()> operation);
  // Installs through the controller; a failure keeps its reason and log for the panel.
  core::Task<void> installConnector();
  core::Task<void> start();
  // Queues or installs the upgrade and toasts the outcome.
  core::Task<void> upgrade();
  // Health, installed check and latest version; not while busy, and it sets no busy flag.
  void refresh();

Q_SIGNALS:
  void changed();

private:
  void follow();
  void onControllerChanged();
  void scheduleQueuedEnd();
  QDateTime now() const;

  QPointer<ConnectorController> controller_;
  std::function<QDateTime()> clock_;
  core::TimerSource* timers_;
  bool busy_ = false;
  bool showsInstall_ = false; // an install from this panel runs or failed
  std::optional<QString> installFailure_;
  // Each scheduled end of a queued wait carries the generation it was made for.
  int queuedGeneration_ = 0;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::connector
