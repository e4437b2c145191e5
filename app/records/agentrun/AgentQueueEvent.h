#pragma once

// One event of an agent's queue in a session, as the service reports it (the running event or
// events and the queued ones), the outcome of a hold or edit request, and the queue order.

#include "core/json/JsonReaders.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::agentrun {

struct AgentQueueEvent {
  QString eventId;   // never empty in a stored event
  QString sessionId; // never empty in a stored event
  QString triggerMsgId;
  QString clientMsgId;
  QString contentPreview;
  QString state;            // never empty; "queued" and "running" are the states made here
  qint64 queuePosition = 0; // 1 = first; 0 or less: no place (a running event)
  QStringList actions;      // unique, non-empty, in the order received
  qint64 updatedAt = 0;
  QString content; // the preview when the service sent no non-blank content
  bool held = false;
  QString heldReason; // "editing" or "manual" from this client; empty when not held

  // None without a session id (the argument, else the map's), an event id or a state.
  static std::optional<AgentQueueEvent> fromJson(const json::Json& map,
                                                 const QString& sessionId = {});

  QString effectiveContent() const { return content.isEmpty() ? contentPreview : content; }
  bool canCancel() const {
    return actions.contains(QStringLiteral("cancel")) || actions.contains(QStringLiteral("stop"));
  }
  AgentQueueEvent copyWith(std::optional<qint64> position, std::optional<qint64> updated = {},
                           std::optional<bool> isHeld = {},
                           std::optional<QString> reason = {}) const;
  bool operator==(const AgentQueueEvent&) const = default;
};

using AgentQueues = QHash<QString, QList<AgentQueueEvent>>;

// The outcome of a keyed queue request.
struct QueueOpResult {
  bool ok = false;
  bool held = false;
  QString error;
  bool timedOut = false;

  static QueueOpResult timedOutMarker() { return {false, false, {}, true}; }
  static QueueOpResult badRequest() { return {false, false, QStringLiteral("bad_request"), false}; }
  static QueueOpResult emptyContent() {
    return {false, false, QStringLiteral("empty_content"), false};
  }
  bool operator==(const QueueOpResult&) const = default;
};

// "responded", "completed", "failed", "timeout" or "canceled" once trimmed (case-sensitive).
bool isTerminalQueueEventState(const QString& state);
// Not a list: none. Objects give their "type", other items themselves; blanks and repeats go.
QStringList parseQueueEventActions(const json::Json& value);
// Position (0 or less counts as 1048576), then update time, then event id.
void sortAgentQueueEvents(QList<AgentQueueEvent>& events);
// Sorted, then the placed events get positions 1..n whatever they were; events without a place
// (running) keep none; update times stay.
QList<AgentQueueEvent> renumberQueuePositions(QList<AgentQueueEvent> events);

} // namespace yorb::agentrun
