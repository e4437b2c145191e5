/*
 * Keeps one presence entry per agent and lets online entries run out by the clock. An applied
 * event passes the epoch check, replaces the agent's entry, notifies readers and re-arms the
 * single timer for the earliest lease end. The timer run turns ended leases into offline entries
 * and arms again for the next one. isAgentOnline compares the lease with the clock itself, so its
 * answer does not wait for the timer.
 */
#include "im/sessions/AgentPresenceStore.h"

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>

namespace yorb::im {

namespace {

using nlohmann::json;

const QString kOnline = QStringLiteral("online");
const QString kOffline = QStringLiteral("offline");

bool saysOnline(const QString& state) {
  return text::trimmed(state) == kOnline;
}

class SystemLeaseClock : public AgentLeaseClock {
public:
  SystemLeaseClock() {
    timer_.setSingleShot(true);
    // A coarse timer may fire a little early, and an early tick finds the lease still running.
    timer_.setTimerType(Qt::PreciseTimer);
  }

  qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
  void arm(qint64 delayMs, std::function<void()> fire) override {
    // Each arm makes a new connection; without dropping the old one, a single timeout would also
    // run the earlier callbacks.
    QObject::disconnect(connection_);
    connection_ = QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
    // A lease far away is re-checked when the longest timer interval has passed.
    const qint64 capped = std::min<qint64>(delayMs, std::numeric_limits<int>::max());
    // One more millisecond: the wall clock read at the tick may still round to before the end.
    timer_.start(int(std::clamp<qint64>(capped + 1, 0, std::numeric_limits<int>::max())));
  }
  void cancel() override {
    timer_.stop();
    QObject::disconnect(connection_);
  }

private:
  QTimer timer_;
  QMetaObject::Connection connection_;
};

} // namespace

json AgentPresenceEntry::toJson() const {
  return json{{"state", state.toStdString()},
              {"lease_until", leaseUntil},
              {"connection_epoch", connectionEpoch}};
}

AgentPresenceStore::AgentPresenceStore(std::unique_ptr<AgentLeaseClock> clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : std::make_unique<SystemLeaseClock>()) {}

AgentPresenceStore::~AgentPresenceStore() {
  // The armed callback holds `this`, so it must not fire after the store is gone.
  clock_->cancel();
}

void AgentPresenceStore::applyAgentStateSync(const json& payload) {
  const QString agentId = yorb::json::trimmedOrEmpty(yorb::json::field(payload, "agent_id"));
  if (agentId.isEmpty()) return;
  const json& rawExtra = yorb::json::field(payload, "extra");
  // An `extra` that is no object counts as empty: not connected, lease end 0 and epoch 0, which
  // gives an offline entry if the event is accepted.
  const json extra = rawExtra.is_object() ? rawExtra : json::object();
  const qint64 leaseUntil = yorb::json::toIntOrZero(yorb::json::field(extra, "lease_until"));
  const bool connected = yorb::json::parseLooseBool(yorb::json::field(extra, "connected"));
  const qint64 epoch = yorb::json::toIntOrZero(yorb::json::field(extra, "connection_epoch"));

  const auto current = presence_.constFind(agentId);
  const qint64 stored = current == presence_.constEnd() ? 0 : current->connectionEpoch;
  // With 5 stored, epochs 5 and 6 are accepted, while 4 and a missing one (0) are refused. While
  // nothing or 0 is stored, any event is accepted.
  if (!(stored < 1 || (epoch > 0 && epoch >= stored))) return;

  const QString state =
      text::trimmed(yorb::json::trimmedOrEmpty(yorb::json::field(payload, "state"))).toLower();
  // All three must hold: the reported state, the connected flag and a lease still running. A late
  // "online" event whose lease has already ended is therefore stored as offline.
  const bool online = state == kOnline && connected && clock_->nowMs() < leaseUntil;
  // The epoch is kept for an offline entry too, so a later event of an older connection still
  // cannot bring the agent back. A negative epoch is stored as 0, the unknown one.
  presence_.insert(agentId, AgentPresenceEntry{online ? kOnline : kOffline, online ? leaseUntil : 0,
                                               epoch > 0 ? epoch : 0});
  Q_EMIT agentPresenceChanged();
  agentPresenceRevision = agentPresenceRevision.value() + 1;
  scheduleAgentLeaseExpiry();
}

void AgentPresenceStore::scheduleAgentLeaseExpiry() {
  clock_->cancel();
  timerArmed_ = false;
  const qint64 now = clock_->nowMs();
  std::optional<qint64> earliest;
  for (const AgentPresenceEntry& entry : std::as_const(presence_)) {
    // A lease that ends exactly now counts as ended, as it does in expireAgentLeases and
    // isAgentOnline. All three must agree on this boundary, or the timer could be armed with no
    // delay over and over.
    if (!saysOnline(entry.state) || entry.leaseUntil <= now) continue;
    if (!earliest || entry.leaseUntil < *earliest) earliest = entry.leaseUntil;
  }
  if (!earliest) return;
  timerArmed_ = true;
  clock_->arm(*earliest - now, [this] { onLeaseTimer(); });
}

void AgentPresenceStore::onLeaseTimer() {
  timerArmed_ = false;
  // Expiry runs before the new timer is chosen. A tick that comes before the lease end, as with a
  // capped delay, changes no entry and simply arms again for the time left.
  expireAgentLeases();
  agentPresenceRevision = agentPresenceRevision.value() + 1;
  scheduleAgentLeaseExpiry();
}

void AgentPresenceStore::expireAgentLeases() {
  const qint64 now = clock_->nowMs();
  bool changed = false;
  for (auto it = presence_.begin(); it != presence_.end(); ++it) {
    if (!saysOnline(it->state) || it->leaseUntil > now) continue;
    *it = AgentPresenceEntry{kOffline, 0, it->connectionEpoch};
    changed = true;
  }
  // Raised once after the loop, so slots see every expired entry at the same time and cannot
  // disturb the iteration.
  if (changed) Q_EMIT agentPresenceChanged();
}

void AgentPresenceStore::reset() {
  clock_->cancel();
  timerArmed_ = false;
  const bool hadEntries = !presence_.isEmpty();
  // Clearing also forgets the stored epochs, so the next event of an agent is accepted whatever
  // its epoch.
  presence_.clear();
  agentPresenceRevision = 0;
  if (hadEntries) Q_EMIT agentPresenceChanged();
}

bool AgentPresenceStore::isAgentOnline(const QString& agentId,
                                       bool connectedAndAuthenticated) const {
  if (!connectedAndAuthenticated) return false;
  const auto it = presence_.constFind(text::trimmed(agentId));
  if (it == presence_.constEnd()) return false;
  return it->state == kOnline && it->leaseUntil > 0 && clock_->nowMs() < it->leaseUntil;
}

bool AgentPresenceStore::hasEntry(const QString& agentId) const {
  return presence_.contains(text::trimmed(agentId));
}

} // namespace yorb::im
