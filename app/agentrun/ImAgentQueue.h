#pragma once

// The agent's queue in each session: snapshots (full events, running ids with their previews,
// queued items) and event states keep the store in queue order; hold, edit, cancel, clear and
// reorder go to the service, a hold and a reorder changing the store at once. Hold and edit wait
// for their result, keyed by session id + "|" + event id, at most 5 s; the service echoes no seq
// for them, so a result completes whatever request of its key is pending then, and a newer
// request of the key ends the older one with the timed-out marker. A failed hold asks for the
// session's snapshot again, which replaces the local change.

#include "core/async/Task.h"
#include "im/ImPart.h"
#include "im/connection/ImRequestCompleter.h"
#include "records/agentrun/AgentQueueEvent.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace yorb::agentrun {

class ImAgentQueue : public im::ImPart {
public:
  static constexpr qint64 kRequestTimeoutMs = 5000;

  using ImPart::ImPart;

  void handleQueueSnapshot(const json::Json& payload);
  void handleEventState(const json::Json& payload);
  void handleEventHoldResult(const json::Json& payload);
  void handleQueueEditResult(const json::Json& payload);
  void handleQueueReorderResult(const json::Json& payload);
  void handleQueueClearResult(const json::Json& payload);
  void handleEventCancelResult(const json::Json& payload);

  QList<AgentQueueEvent> queueEventsForSession(const QString& sessionId) const;
  core::Task<QueueOpResult> setEventHold(QString sessionId, QString eventId, bool hold,
                                         QString reason);
  core::Task<QueueOpResult> editQueuedEvent(QString sessionId, QString eventId, QString content);
  void cancelQueuedEvent(const QString& sessionId, const AgentQueueEvent& event);
  void clearQueue(const QString& sessionId);
  void reorderQueue(const QString& sessionId, const QStringList& orderedEventIds);
  // `reason` none keeps the event's own reason when it is held.
  void setQueueEventHeldLocally(const QString& sessionId, const QString& eventId, bool held,
                                const std::optional<QString>& reason = std::nullopt);
  void applyQueueOrder(const QString& sessionId, const QStringList& orderedEventIds);

  bool isHoldPending(const QString& key) const { return holds_.contains(key); }
  bool isEditPending(const QString& key) const { return edits_.contains(key); }

  void onRuntimeStateReset() override;

private:
  using Completer = im::ImRequestCompleter<QueueOpResult>;
  struct Pending {
    Completer completer;
    quint64 serial = 0; // tells a time-out whether its own request still holds the key
  };
  using PendingMap = QHash<QString, Pending>;

  core::Task<QueueOpResult> sendKeyedQueueRequest(QString key, PendingMap& pending,
                                                  std::function<void()> send,
                                                  std::function<void()> onFailure);
  void completeKeyed(PendingMap& pending, const QString& key, const QueueOpResult& result);
  void store(const QString& sessionId, QList<AgentQueueEvent> events);
  bool sendQueueFrame(const char* command, json::Json payload);

  PendingMap holds_;
  PendingMap edits_;
  quint64 nextSerial_ = 1;
};

} // namespace yorb::agentrun
