/*
 * Files pushed activities under their session in the shared state and announces the user's own
 * viewing and composing in repeated frames. A single activity and a full list both end in
 * storeActivities, which replaces the session's list and re-arms one expiry timer; its callback
 * prunes and arms again. Times stored by recordActorMessageTime let a later list be filtered of
 * composing entries that have already ended. The viewing and composing ids and flags also sit in
 * the shared state, and the repeat callbacks check them again before sending, so a start sets them
 * before arming its timer.
 */
#include "im/sessions/ImPresence.h"

#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImFrameSender.h"

#include <algorithm>

namespace yorb::im {

namespace {

using json::Json;

const QString kViewing = QStringLiteral("viewing");
const QString kComposing = QStringLiteral("composing");

// Oldest update first; entries with equal times keep the order they arrived in, because the sort
// is stable.
void sortByUpdate(QList<SessionActivity>& list) {
  std::stable_sort(
      list.begin(), list.end(),
      [](const SessionActivity& a, const SessionActivity& b) { return a.updatedAt < b.updatedAt; });
}

bool isComposingKind(const SessionActivity& a) {
  return text::trimmed(a.kind) == kComposing;
}

} // namespace

ImPresence::ImPresence(ImService& im, ImState& state)
    : ImPart(im, state), viewingTimer_(*state.scheduler), composingRepeatTimer_(*state.scheduler),
      composingIdleTimer_(*state.scheduler), expiryTimer_(*state.scheduler) {}

// ---- Pushed activities
// ------------------------------------------------------------------------

void ImPresence::storeActivities(const QString& sessionId, QList<SessionActivity> list) {
  SessionActivities all = state_.sessions.sessionActivities.value();
  if (list.isEmpty())
    all.remove(sessionId);
  else
    all.insert(sessionId, std::move(list));
  state_.sessions.sessionActivities = std::move(all);
  scheduleActivityExpiry();
}

// An actor has at most one entry per kind here: the old one is removed first, then the new one is
// added if it is active and unexpired. An inactive activity therefore works as a removal.
void ImPresence::applySessionActivity(const SessionActivity& activity) {
  const QString id = text::trimmed(activity.sessionId);
  if (id.isEmpty()) return;
  if (!activity.active && isComposingKind(activity)) {
    // A later list that still holds this composing entry must not bring it back.
    const qint64 at = activity.updatedAt >= 1 ? activity.updatedAt : state_.nowMs();
    // Both the actor and the executor are recorded, since isStaleComposing accepts an end noted
    // for either of them.
    recordActorMessageTime(id, activity.actorId, activity.actorType, at);
    recordActorMessageTime(id, activity.executorId, activity.executorType, at);
  }
  QList<SessionActivity> list = state_.sessions.sessionActivities.value().value(id);
  list.removeIf([&](const SessionActivity& a) {
    return a.actorType == activity.actorType && a.actorId == activity.actorId &&
           a.kind == activity.kind;
  });
  if (activity.active && !activity.isExpired(state_.nowMs())) {
    list.append(activity);
    sortByUpdate(list);
  }
  storeActivities(id, std::move(list));
}

// Equality counts as ended: for an entry updated at 1000, a recorded time of 1000 or 1200 makes it
// stale, while 900 leaves it. An entry without an update time can't be compared and is kept.
bool ImPresence::isStaleComposing(const SessionActivity& a) const {
  if (!isComposingKind(a) || a.updatedAt <= 0) return false;
  const auto endedSince = [&](const QString& id, const QString& type) {
    if (text::trimmed(a.sessionId).isEmpty() || text::trimmed(id).isEmpty() ||
        text::trimmed(type).isEmpty())
      return false;
    // A missing key yields 0, which the next line reads as no recorded end.
    const qint64 at = state_.sessions.actorMessageTimes.value(activityKey(a.sessionId, id, type));
    return at > 0 && at >= a.updatedAt;
  };
  return endedSince(a.actorId, a.actorType) || endedSince(a.executorId, a.executorType);
}

// The given list replaces what was held, so an activity missing from it disappears. When nothing
// passes the filter, the session's key is removed altogether.
void ImPresence::applySessionActivityList(const QString& sessionId,
                                          const std::vector<SessionActivity>& activities) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  const qint64 now = state_.nowMs();
  QList<SessionActivity> list;
  for (const SessionActivity& a : activities)
    if (a.active && !a.isExpired(now) && !isStaleComposing(a)) list.append(a);
  sortByUpdate(list);
  storeActivities(id, std::move(list));
}

void ImPresence::recordActorMessageTime(const QString& sessionId, const QString& senderId,
                                        const QString& kind, qint64 createdAt) {
  const QString session = text::trimmed(sessionId);
  const QString sender = text::trimmed(senderId);
  const QString type = text::trimmed(kind).toLower();
  if (session.isEmpty() || sender.isEmpty() || type.isEmpty()) return;
  const qint64 at = createdAt >= 1 ? createdAt : state_.nowMs();
  QHash<QString, qint64>& times = state_.sessions.actorMessageTimes;
  const QString key = activityKey(session, sender, type);
  // Times only move forward: with 5000 stored, a late 4000 is ignored and 6000 replaces it. A
  // first time is compared with 0.
  if (at > times.value(key)) times.insert(key, at);
}

// One timer serves all sessions and is set for the earliest expiry among them. Entries with
// expiresAt 0 don't arm it.
void ImPresence::scheduleActivityExpiry() {
  expiryTimer_.cancel();
  qint64 earliest = 0;
  for (const QList<SessionActivity>& list : state_.sessions.sessionActivities.value())
    for (const SessionActivity& a : list)
      if (a.active && a.expiresAt > 0 && (earliest == 0 || a.expiresAt < earliest))
        earliest = a.expiresAt;
  if (earliest == 0) return;
  // An expiry 10 ms away, or already past, waits 50 ms, which prevents a tight loop. One five
  // minutes away wakes after 60 s, finds that entry still valid and arms again.
  const qint64 delay =
      std::clamp(earliest - state_.nowMs(), kActivityExpiryMinMs, kActivityExpiryMaxMs);
  expiryTimer_.startOnce(delay, [this] { pruneExpiredActivities(); });
}

void ImPresence::pruneExpiredActivities() {
  const qint64 now = state_.nowMs();
  SessionActivities kept;
  // This is a reference into the state, so the survivors are gathered in a separate map and
  // assigned only after the loop.
  const SessionActivities& all = state_.sessions.sessionActivities.value();
  for (auto it = all.cbegin(); it != all.cend(); ++it) {
    QList<SessionActivity> list;
    for (const SessionActivity& a : *it)
      if (a.active && !a.isExpired(now)) list.append(a);
    if (!list.isEmpty()) kept.insert(it.key(), std::move(list));
  }
  state_.sessions.sessionActivities = std::move(kept);
  scheduleActivityExpiry();
}

QList<SessionActivity> ImPresence::othersComposing(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return {};
  const QString self = text::trimmed(im_.auth().currentUserId().value_or(QString()));
  const qint64 now = state_.nowMs();
  QList<SessionActivity> out;
  for (const SessionActivity& a : state_.sessions.sessionActivities.value().value(id)) {
    // Expiry is tested again because the timer may run a little after an entry has expired, and
    // the entry is still in the list until then.
    if (!a.active || a.isExpired(now) || !isComposingKind(a)) continue;
    // Only a human entry can be the user; an agent with the same id stays in the result. With no
    // signed-in user id, nobody is left out.
    if (a.actorType.toLower() == u"human" && !self.isEmpty() && a.actorId == self) continue;
    out.append(a);
  }
  return out;
}

// ---- The user's own announcements
// -------------------------------------------------------------

void ImPresence::sendSessionActivity(const QString& sessionId, bool active, const QString& kind,
                                     bool force) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  Json payload = Json::object();
  payload["session_id"] = id.toStdString();
  payload["kind"] = kind.toStdString();
  payload["active"] = active;
  if (im_.send(
          makeFrame(QStringLiteral("session_activity_set"), state_.nowMs(), std::move(payload)),
          true))
    return;
  const ImConnectionState& c = state_.connection;
  // The first announcement of a start passes force and may ask for a reconnect. The periodic
  // repeats and the stop frames don't, so a lost connection isn't rescheduled by every tick.
  if (force && !c.isConnected.value() && !c.endpoint.isEmpty()) im_.scheduleReconnect();
}

void ImPresence::startViewing(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  ImSessionState& s = state_.sessions;
  // This has to run before the new id is stored: stopViewing clears the id and flag and cancels
  // the timer, and would otherwise wipe the session just started.
  if (s.viewingActive && !s.viewingSessionId.isEmpty() && s.viewingSessionId != id)
    stopViewing(s.viewingSessionId);
  // Worked out before the state is overwritten. Starting the same session again while its timer is
  // pending sends no extra frame.
  const bool sendNow = !(s.viewingActive && s.viewingSessionId == id && viewingTimer_.isPending());
  s.viewingSessionId = id;
  s.viewingActive = true;
  if (sendNow) sendSessionActivity(id, true, kViewing, true);
  viewingTimer_.startPeriodic(kViewingRepeatMs, [this, id] {
    const ImSessionState& now = state_.sessions;
    if (now.viewingActive && now.viewingSessionId == id)
      sendSessionActivity(id, true, kViewing, false);
  });
}

// An empty id means the session being viewed. A second call finds the flag and id cleared and
// sends nothing.
void ImPresence::stopViewing(const QString& sessionId) {
  ImSessionState& s = state_.sessions;
  const QString given = text::trimmed(sessionId);
  const QString target = given.isEmpty() ? s.viewingSessionId : given;
  if (!target.isEmpty() && (s.viewingActive || target == s.viewingSessionId))
    sendSessionActivity(target, false, kViewing, false);
  viewingTimer_.cancel();
  s.viewingActive = false;
  s.viewingSessionId.clear();
}

// Stopping accepts an empty id, which stopComposing takes as the current session, but starting
// ignores one. Moving to another session first ends composing in the previous one.
void ImPresence::setComposing(const QString& sessionId, bool isComposing) {
  const QString id = text::trimmed(sessionId);
  if (!isComposing) {
    stopComposing(id);
    return;
  }
  if (id.isEmpty()) return;
  ImSessionState& s = state_.sessions;
  if (s.composingActive && !s.composingSessionId.isEmpty() && s.composingSessionId != id)
    stopComposing(s.composingSessionId);
  // Further calls for the same session leave the repeat timer running and send nothing; they only
  // push the idle limit back.
  const bool announce =
      !(s.composingActive && s.composingSessionId == id && composingRepeatTimer_.isPending());
  s.composingSessionId = id;
  s.composingActive = true;
  if (announce) {
    sendSessionActivity(id, true, kComposing, true);
    composingRepeatTimer_.startPeriodic(kComposingRepeatMs, [this, id] {
      const ImSessionState& now = state_.sessions;
      if (now.composingActive && now.composingSessionId == id)
        sendSessionActivity(id, true, kComposing, false);
    });
  }
  // Started outside the branch above, so each call gives another full idle period. The id check
  // keeps a late callback from stopping a different session.
  composingIdleTimer_.startOnce(kComposingIdleMs, [this, id] {
    if (state_.sessions.composingSessionId == id) stopComposing(id);
  });
}

void ImPresence::stopComposing(const QString& sessionId) {
  composingIdleTimer_.cancel();
  ImSessionState& s = state_.sessions;
  const QString given = text::trimmed(sessionId);
  const QString target = given.isEmpty() ? s.composingSessionId : given;
  if (!target.isEmpty() && (s.composingActive || target == s.composingSessionId))
    sendSessionActivity(target, false, kComposing, false);
  composingRepeatTimer_.cancel();
  s.composingActive = false;
  s.composingSessionId.clear();
}

void ImPresence::requestSessionActivityList(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  Json payload = Json::object();
  payload["session_id"] = id.toStdString();
  im_.send(makeFrame(QStringLiteral("session_activity_list"), state_.nowMs(), std::move(payload)),
           true);
}

// Asks again for what the service pushes about the open session, then takes up viewing. If the
// user is composing there, one frame goes out now instead of at the next repeat.
void ImPresence::restoreCurrentSessionRealtimeState() {
  const QString id = text::trimmed(state_.messages.currentSessionId.value());
  if (id.isEmpty()) return;
  im_.onGroupMembersChanged(id);
  im_.requestSessionActivityList(id);
  im_.requestAgentOutput(id);
  im_.requestAgentToolbar(id);
  im_.requestQueueSnapshot(id);
  startViewing(id);
  const ImSessionState& s = state_.sessions;
  if (s.composingActive && s.composingSessionId == id)
    sendSessionActivity(id, true, kComposing, false);
}

// Sends no closing frames; it drops the state locally. The timers are cancelled first so that none
// of them acts on the cleared state.
void ImPresence::onRuntimeStateReset() {
  viewingTimer_.cancel();
  composingRepeatTimer_.cancel();
  composingIdleTimer_.cancel();
  expiryTimer_.cancel();
  ImSessionState& s = state_.sessions;
  s.viewingSessionId.clear();
  s.viewingActive = false;
  s.composingSessionId.clear();
  s.composingActive = false;
  s.sessionActivities = SessionActivities();
}

} // namespace yorb::im
