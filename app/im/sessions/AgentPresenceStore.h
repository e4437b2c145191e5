#pragma once

// The live presence of agents as the chat socket's "agent_state_sync" events report it. An online
// report carries a lease end; the agent counts as online only until then, so an agent whose
// reports stop goes offline by itself. The chat service owns one store and hands every event to
// applyAgentStateSync in frame order.

#include "core/state/Observable.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace yorb::im {

struct AgentPresenceEntry {
  QString state;              // "online" or "offline"
  qint64 leaseUntil = 0;      // ms since the epoch; 0 when offline
  qint64 connectionEpoch = 0; // the agent connection the entry describes; 0 when unknown

  bool operator==(const AgentPresenceEntry&) const = default;
  // {state, lease_until, connection_epoch}
  nlohmann::json toJson() const;
};

// The clock and the one-shot timer of the lease expiry; tests drive both by hand.
class AgentLeaseClock {
public:
  virtual ~AgentLeaseClock() = default;
  virtual qint64 nowMs() const = 0;
  // Replaces nothing: the store cancels before it arms again.
  virtual void arm(qint64 delayMs, std::function<void()> fire) = 0;
  virtual void cancel() = 0;
};

class AgentPresenceStore : public QObject {
  Q_OBJECT
public:
  // With no clock, the system clock and a single-shot QTimer.
  explicit AgentPresenceStore(std::unique_ptr<AgentLeaseClock> clock = nullptr,
                              QObject* parent = nullptr);
  ~AgentPresenceStore() override;

  const QHash<QString, AgentPresenceEntry>& agentPresence() const { return presence_; }
  // Raised after every applied event and every lease timer run; readers rebuild on it.
  core::Observable<qint64> agentPresenceRevision{0};

  // One event payload: {agent_id, state, extra: {lease_until, connected, connection_epoch}}.
  // An event of an older connection than the stored one, or one without an epoch once an epoch
  // is known, changes nothing. Never fails.
  void applyAgentStateSync(const nlohmann::json& payload);
  // Re-arms the one timer for the earliest future lease end of the online entries.
  void scheduleAgentLeaseExpiry();
  // Turns online entries whose lease has ended into offline entries.
  void expireAgentLeases();
  // The runtime reset of the chat service: no entries, no timer, revision 0.
  void reset();

  // Online while the chat connection is up and authenticated, the entry says "online" and its
  // lease has not ended.
  bool isAgentOnline(const QString& agentId, bool connectedAndAuthenticated) const;
  bool hasEntry(const QString& agentId) const;
  bool leaseTimerArmed() const { return timerArmed_; }

Q_SIGNALS:
  // The map changed (an entry stored, or leases expired).
  void agentPresenceChanged();

private:
  void onLeaseTimer();

  std::unique_ptr<AgentLeaseClock> clock_;
  QHash<QString, AgentPresenceEntry> presence_;
  bool timerArmed_ = false;
};

} // namespace yorb::im
