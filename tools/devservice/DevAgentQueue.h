#pragma once

#include "DevJson.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::devservice {

// One turn waiting for the demo agent of a session.
struct DevQueueEvent {
  QString eventId;
  QString sessionId;
  QString triggerMsgId;
  QString clientMsgId;
  QString senderId;
  QString agentId;
  QString content;
  qint64 position = 0;
  bool held = false;
  QString heldReason;
  qint64 updatedAt = 0;
  // A turn the seed names as running: no reply streams for it, so only a stop ends it.
  bool seeded = false;
};

// The demo agent's queue of each session: the event it answers now and the turns that wait, in
// order. A message sent while the agent answers waits here; the next one that is not held starts
// when the answer ends (the message commands start it through `startNext`).
class DevAgentQueue {
public:
  QString newEventId() { return QStringLiteral("evt_%1").arg(nextEvent_++); }

  bool isBusy(const QString& sessionId) const { return running_.contains(sessionId); }
  QString running(const QString& sessionId) const { return running_.value(sessionId).eventId; }
  void setRunning(const DevQueueEvent& event) { running_.insert(event.sessionId, event); }
  void finishRunning(const QString& sessionId) { running_.remove(sessionId); }
  std::optional<DevQueueEvent> runningEvent(const QString& sessionId) const {
    const auto it = running_.constFind(sessionId);
    if (it == running_.constEnd()) return std::nullopt;
    return *it;
  }

  // At the end of the queue.
  DevQueueEvent& enqueue(DevQueueEvent event);
  // Takes the first event that is not held.
  std::optional<DevQueueEvent> takeNext(const QString& sessionId);
  QList<DevQueueEvent>& queued(const QString& sessionId) { return queued_[sessionId]; }
  DevQueueEvent* find(const QString& sessionId, const QString& eventId);
  bool remove(const QString& sessionId, const QString& eventId);
  // The ids in the order given (unknown ones skipped) first, the rest after; gives the ids used.
  QStringList reorder(const QString& sessionId, const QStringList& ids);
  void renumber(const QString& sessionId);

  // {session_id, running, running_items, queued}
  Json snapshot(const QString& sessionId) const;
  Json eventState(const DevQueueEvent& event, const char* state) const;

  std::function<void(const QString& sessionId)> startNext;

private:
  QHash<QString, DevQueueEvent> running_;
  QHash<QString, QList<DevQueueEvent>> queued_;
  qint64 nextEvent_ = 1;
};

} // namespace yorb::devservice
