#include "agentrun/ImAgentQueue.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "im/connection/ImFrameSender.h"

#include <QPointer>

namespace yorb::agentrun {

namespace {

using json::field;
using json::Json;

QString keyOf(const QString& sessionId, const QString& eventId) {
  return sessionId + u'|' + eventId;
}

QString text(const Json& map, const char* key) {
  return json::trimmedOrEmpty(field(map, key));
}

bool isTrue(const Json& map, const char* key) {
  const Json& v = field(map, key);
  return v.is_boolean() && v.get<bool>();
}

// The first present of the keys, trimmed; a present blank value ends the search.
QString firstPresent(const Json& map, std::initializer_list<const char*> keys) {
  if (!map.is_object()) return {};
  for (const char* key : keys)
    if (map.contains(key)) return text(map, key);
  return {};
}

qsizetype lengthOf(const Json& value) {
  return value.is_array() ? qsizetype(value.size()) : 0;
}

QString flagText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

void toastUnlessEmpty(const QString& msg) {
  if (!msg.isEmpty()) core::requestToast(msg, true);
}

} // namespace

// ---- The store ---------------------------------------------------------------------------------

QList<AgentQueueEvent> ImAgentQueue::queueEventsForSession(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return {};
  return state_.agentRuns.agentQueues.value().value(id);
}

void ImAgentQueue::store(const QString& sessionId, QList<AgentQueueEvent> events) {
  AgentQueues all = state_.agentRuns.agentQueues.value();
  if (events.isEmpty()) {
    if (all.remove(sessionId) == 0) return;
  } else {
    all.insert(sessionId, std::move(events));
  }
  state_.agentRuns.agentQueues = std::move(all);
}

void ImAgentQueue::onRuntimeStateReset() {
  state_.agentRuns.agentQueues = AgentQueues();
}

// ---- Snapshots and event states ----------------------------------------------------------------

void ImAgentQueue::handleQueueSnapshot(const Json& payload) {
  const QString sessionId = text(payload, "session_id");
  if (sessionId.isEmpty()) return;
  const qint64 now = state_.nowMs();
  QList<AgentQueueEvent> events;

  const Json* full = nullptr;
  for (const char* key : {"items", "events", "queue"})
    if (payload.contains(key)) {
      full = &payload[key];
      break;
    }
  if (full && full->is_array())
    for (const Json& item : *full) {
      if (!item.is_object()) continue;
      std::optional<AgentQueueEvent> e = AgentQueueEvent::fromJson(item, sessionId);
      if (e && !isTerminalQueueEventState(e->state)) events << std::move(*e);
    }

  QHash<QString, QString> previews;
  const Json& runningItems = field(payload, "running_items");
  if (runningItems.is_array())
    for (const Json& item : runningItems) {
      if (!item.is_object()) continue;
      const QString id = text(item, "event_id");
      if (!id.isEmpty())
        previews.insert(id, firstPresent(item, {"content_preview", "title", "summary"}));
    }

  const Json& running = field(payload, "running");
  if (running.is_array())
    for (const Json& item : running) {
      const QString id = json::trimmedOrEmpty(item);
      if (id.isEmpty()) continue;
      AgentQueueEvent e;
      e.eventId = id;
      e.sessionId = sessionId;
      e.contentPreview = previews.value(id);
      e.state = QStringLiteral("running");
      e.actions = {QStringLiteral("stop")};
      e.updatedAt = now;
      events << std::move(e);
    }

  const Json& queued = field(payload, "queued");
  if (queued.is_array())
    for (const Json& item : queued) {
      if (!item.is_object()) continue;
      const QString id = text(item, "event_id");
      if (id.isEmpty()) continue;
      AgentQueueEvent e;
      e.eventId = id;
      e.sessionId = sessionId;
      e.state = QStringLiteral("queued");
      e.queuePosition = json::parseIntLoose(field(item, "position"));
      e.actions = parseQueueEventActions(field(item, "actions"));
      if (e.actions.isEmpty()) e.actions = {QStringLiteral("cancel")};
      e.contentPreview = firstPresent(item, {"content_preview", "title", "summary"});
      e.content = json::textForm(field(item, "content"));
      if (text::trimmed(e.content).isEmpty()) e.content = e.contentPreview;
      e.held = isTrue(item, "held");
      e.heldReason = text(item, "held_reason");
      e.updatedAt = now;
      events << std::move(e);
    }

  sortAgentQueueEvents(events);
  const qsizetype count = events.size();
  store(sessionId, std::move(events));
  core::writeLog(QStringLiteral("[queue-debug] front queue_snapshot session=") + sessionId +
                 QStringLiteral(" running=") + QString::number(lengthOf(running)) +
                 QStringLiteral(" queued=") + QString::number(lengthOf(queued)) +
                 QStringLiteral(" final_queue_size=") + QString::number(count));
}

void ImAgentQueue::handleEventState(const Json& payload) {
  const std::optional<AgentQueueEvent> in = AgentQueueEvent::fromJson(payload);
  if (!in) {
    core::writeLog(QStringLiteral("[queue-debug] front event_state parse_failed payload=") +
                   QString::fromStdString(payload.dump()));
    return;
  }
  QList<AgentQueueEvent> events = queueEventsForSession(in->sessionId);
  const auto found = std::find_if(events.begin(), events.end(), [&](const AgentQueueEvent& e) {
    return e.eventId == in->eventId;
  });
  const bool terminal = isTerminalQueueEventState(in->state);
  const QString head = QStringLiteral("[queue-debug] front event_state session=") + in->sessionId +
                       QStringLiteral(" event=") + in->eventId + QStringLiteral(" state=") +
                       in->state + QStringLiteral(" terminal=");
  if (terminal) {
    if (found == events.end()) {
      core::writeLog(head + QStringLiteral("true not_in_queue ignored"));
      return;
    }
    events.erase(found);
  } else if (found != events.end()) {
    *found = *in;
  } else {
    events << *in;
  }
  sortAgentQueueEvents(events);
  const qsizetype count = events.size();
  store(in->sessionId, std::move(events));
  core::writeLog(head + flagText(terminal) + QStringLiteral(" queue_size=") +
                 QString::number(count));
}

// ---- Local changes -----------------------------------------------------------------------------

void ImAgentQueue::setQueueEventHeldLocally(const QString& sessionId, const QString& eventId,
                                            bool held, const std::optional<QString>& reason) {
  const QString session = text::trimmed(sessionId);
  if (session.isEmpty() || eventId.isEmpty()) return;
  QList<AgentQueueEvent> events = queueEventsForSession(session);
  for (AgentQueueEvent& e : events) {
    if (e.eventId != eventId) continue;
    const QString newReason = held ? reason.value_or(e.heldReason) : QString();
    if (e.held == held && e.heldReason == newReason) return;
    e = e.copyWith(std::nullopt, state_.nowMs(), held, newReason);
    store(session, std::move(events));
    return;
  }
}

void ImAgentQueue::applyQueueOrder(const QString& sessionId, const QStringList& orderedEventIds) {
  const QString session = text::trimmed(sessionId);
  if (session.isEmpty() || orderedEventIds.isEmpty()) return;
  QList<AgentQueueEvent> events = queueEventsForSession(session);
  if (events.isEmpty()) return;
  QHash<QString, qint64> rank;
  for (qsizetype i = 0; i < orderedEventIds.size(); ++i)
    if (!rank.contains(orderedEventIds[i])) rank.insert(orderedEventIds[i], i + 1);
  // Placed events the order leaves out follow it, in their present order.
  QList<const AgentQueueEvent*> rest;
  for (const AgentQueueEvent& e : std::as_const(events))
    if (e.queuePosition >= 1 && !rank.contains(e.eventId)) rest << &e;
  std::stable_sort(rest.begin(), rest.end(),
                   [](const AgentQueueEvent* a, const AgentQueueEvent* b) {
                     return a->queuePosition < b->queuePosition;
                   });
  qint64 next = orderedEventIds.size() + 1;
  for (const AgentQueueEvent* e : std::as_const(rest))
    rank.insert(e->eventId, next++);
  const qint64 now = state_.nowMs();
  bool changed = false;
  for (AgentQueueEvent& e : events) {
    if (e.queuePosition <= 0) continue;
    const qint64 r = rank.value(e.eventId);
    if (r == e.queuePosition) continue;
    e = e.copyWith(r, now);
    changed = true;
  }
  if (!changed) return;
  sortAgentQueueEvents(events);
  store(session, std::move(events));
}

// ---- Keyed requests ----------------------------------------------------------------------------

core::Task<QueueOpResult> ImAgentQueue::sendKeyedQueueRequest(QString key, PendingMap& pending,
                                                              std::function<void()> send,
                                                              std::function<void()> onFailure) {
  // A newer request of the key takes the older one's place.
  if (const auto old = pending.find(key); old != pending.end()) {
    Completer superseded = old->completer;
    pending.erase(old);
    if (!superseded.isCompleted())
      superseded.complete(core::Outcome<QueueOpResult>::success(QueueOpResult::timedOutMarker()));
  }
  Completer completer;
  const quint64 serial = nextSerial_++;
  pending.insert(key, Pending{completer, serial});
  send();
  state_.scheduler->start(
      kRequestTimeoutMs, false,
      [guard = QPointer<ImAgentQueue>(this), &pending, key, serial, completer]() mutable {
        if (!guard) return;
        const auto it = pending.find(key);
        if (it != pending.end() && it->serial == serial) pending.erase(it);
        if (!completer.isCompleted())
          completer.complete(
              core::Outcome<QueueOpResult>::success(QueueOpResult::timedOutMarker()));
      });
  co_await core::bindTo(this);
  const core::Outcome<QueueOpResult> outcome = co_await completer;
  const QueueOpResult result = outcome.ok() ? outcome.value() : QueueOpResult::timedOutMarker();
  if (!result.ok && onFailure) onFailure();
  co_return result;
}

void ImAgentQueue::completeKeyed(PendingMap& pending, const QString& key,
                                 const QueueOpResult& result) {
  const auto it = pending.find(key);
  if (it == pending.end()) return;
  Completer completer = it->completer;
  pending.erase(it);
  if (!completer.isCompleted()) completer.complete(core::Outcome<QueueOpResult>::success(result));
}

bool ImAgentQueue::sendQueueFrame(const char* command, Json payload) {
  return im_.send(im::makeFrame(QString::fromLatin1(command), state_.nowMs(), std::move(payload)),
                  true);
}

core::Task<QueueOpResult> ImAgentQueue::setEventHold(QString sessionId, QString eventId, bool hold,
                                                     QString reason) {
  const QString session = text::trimmed(sessionId);
  const QString event = text::trimmed(eventId);
  if (session.isEmpty() || event.isEmpty()) co_return QueueOpResult::badRequest();
  setQueueEventHeldLocally(session, event, hold, reason);
  Json payload{{"session_id", session.toStdString()},
               {"event_id", event.toStdString()},
               {"hold", hold},
               {"reason", reason.toStdString()}};
  const auto send = [this, payload] { sendQueueFrame("event_hold", payload); };
  const auto onFailure = [guard = QPointer<ImAgentQueue>(this), session] {
    if (guard) guard->im_.requestQueueSnapshot(session);
  };
  auto waiting = sendKeyedQueueRequest(keyOf(session, event), holds_, send, onFailure);
  co_return co_await std::move(waiting);
}

core::Task<QueueOpResult> ImAgentQueue::editQueuedEvent(QString sessionId, QString eventId,
                                                        QString content) {
  const QString session = text::trimmed(sessionId);
  const QString event = text::trimmed(eventId);
  if (session.isEmpty() || event.isEmpty()) co_return QueueOpResult::badRequest();
  if (text::trimmed(content).isEmpty()) co_return QueueOpResult::emptyContent();
  Json payload{{"session_id", session.toStdString()},
               {"event_id", event.toStdString()},
               {"content", content.toStdString()}};
  const auto send = [this, payload] { sendQueueFrame("queue_edit", payload); };
  auto waiting = sendKeyedQueueRequest(keyOf(session, event), edits_, send, {});
  co_return co_await std::move(waiting);
}

void ImAgentQueue::cancelQueuedEvent(const QString& sessionId, const AgentQueueEvent& event) {
  const QString session = text::trimmed(sessionId);
  if (session.isEmpty() || event.eventId.isEmpty()) return;
  sendQueueFrame("event_cancel", Json{{"session_id", session.toStdString()},
                                      {"event_id", event.eventId.toStdString()}});
}

void ImAgentQueue::clearQueue(const QString& sessionId) {
  const QString session = text::trimmed(sessionId);
  if (!session.isEmpty())
    sendQueueFrame("queue_clear", Json{{"session_id", session.toStdString()}});
}

void ImAgentQueue::reorderQueue(const QString& sessionId, const QStringList& orderedEventIds) {
  const QString session = text::trimmed(sessionId);
  QStringList ids;
  for (const QString& id : orderedEventIds)
    if (const QString t = text::trimmed(id); !t.isEmpty()) ids << t;
  if (session.isEmpty() || ids.isEmpty()) return;
  applyQueueOrder(session, ids);
  Json list = Json::array();
  for (const QString& id : std::as_const(ids))
    list.push_back(id.toStdString());
  sendQueueFrame("queue_reorder",
                 Json{{"session_id", session.toStdString()}, {"ordered_event_ids", list}});
}

// ---- Results -----------------------------------------------------------------------------------

void ImAgentQueue::handleEventHoldResult(const Json& payload) {
  const QString session = text(payload, "session_id");
  const QString event = text(payload, "event_id");
  const bool ok = isTrue(payload, "ok");
  const bool held = isTrue(payload, "held");
  // The reason stays while held ("editing" or "manual"); a release clears it.
  if (ok && !session.isEmpty() && !event.isEmpty()) setQueueEventHeldLocally(session, event, held);
  completeKeyed(holds_, keyOf(session, event), {ok, held, text(payload, "error"), false});
}

void ImAgentQueue::handleQueueEditResult(const Json& payload) {
  const QString key = keyOf(text(payload, "session_id"), text(payload, "event_id"));
  completeKeyed(edits_, key, {isTrue(payload, "ok"), false, text(payload, "error"), false});
}

void ImAgentQueue::handleQueueReorderResult(const Json& payload) {
  const Json& applied = field(payload, "applied_event_ids");
  const bool success = isTrue(payload, "ok") || isTrue(payload, "success") || applied.is_array();
  if (!success) {
    toastUnlessEmpty(text(payload, "msg"));
    return;
  }
  const QString session = text(payload, "session_id");
  if (session.isEmpty() || !applied.is_array()) return;
  QStringList ids;
  for (const Json& id : applied)
    if (const QString t = json::trimmedOrEmpty(id); !t.isEmpty()) ids << t;
  if (!ids.isEmpty()) applyQueueOrder(session, ids);
}

void ImAgentQueue::handleQueueClearResult(const Json& payload) {
  const bool success = field(payload, "canceled_event_ids").is_array() || isTrue(payload, "ok") ||
                       isTrue(payload, "success");
  if (!success) {
    toastUnlessEmpty(text(payload, "msg"));
    return;
  }
  const QString session = text(payload, "session_id");
  if (!session.isEmpty()) store(session, {});
}

void ImAgentQueue::handleEventCancelResult(const Json& payload) {
  const bool success = isTrue(payload, "ok") || isTrue(payload, "success") ||
                       isTrue(payload, "canceled") || isTrue(payload, "accepted");
  if (!success) {
    toastUnlessEmpty(text(payload, "msg"));
    return;
  }
  const QString session = text(payload, "session_id");
  const QString event = text(payload, "event_id");
  if (session.isEmpty() || event.isEmpty()) return;
  QList<AgentQueueEvent> events = queueEventsForSession(session);
  if (events.removeIf([&](const AgentQueueEvent& e) { return e.eventId == event; }) == 0) return;
  store(session, renumberQueuePositions(std::move(events)));
}

} // namespace yorb::agentrun
