/*
 * Holds the waiting turns of each session in a list and turns them, and the running turn, into the
 * objects clients receive. Positions are 1-based and follow list order: an append takes the next
 * number, while taking, removing and reordering end in a renumbering. References and pointers
 * handed out lead into the list, so they last only until it next changes. Nothing here sends
 * frames or starts a turn; that is left to the callers.
 */
#include "DevAgentQueue.h"

#include <QDateTime>

namespace yorb::devservice {

namespace {

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

QString preview(const QString& content) {
  return content.trimmed().left(60);
}

} // namespace

DevQueueEvent& DevAgentQueue::enqueue(DevQueueEvent event) {
  QList<DevQueueEvent>& list = queued_[event.sessionId];
  // With two events waiting, the new one gets position 3; any position the caller had set is
  // overwritten.
  event.position = list.size() + 1;
  event.updatedAt = nowMs();
  list.append(std::move(event));
  return list.last();
}

std::optional<DevQueueEvent> DevAgentQueue::takeNext(const QString& sessionId) {
  QList<DevQueueEvent>& list = queued_[sessionId];
  for (qsizetype i = 0; i < list.size(); ++i) {
    // Held events are passed over but keep their place. From A (held), B, C this takes B and
    // leaves A at 1 and C moved from 3 to 2.
    if (list[i].held) continue;
    DevQueueEvent next = list.takeAt(i);
    renumber(sessionId);
    return next;
  }
  return std::nullopt;
}

DevQueueEvent* DevAgentQueue::find(const QString& sessionId, const QString& eventId) {
  for (DevQueueEvent& e : queued_[sessionId])
    if (e.eventId == eventId) return &e;
  return nullptr;
}

bool DevAgentQueue::remove(const QString& sessionId, const QString& eventId) {
  const qsizetype removed =
      queued_[sessionId].removeIf([&](const DevQueueEvent& e) { return e.eventId == eventId; });
  renumber(sessionId);
  return removed > 0;
}

QStringList DevAgentQueue::reorder(const QString& sessionId, const QStringList& ids) {
  QList<DevQueueEvent>& list = queued_[sessionId];
  QList<DevQueueEvent> ordered;
  QStringList used;
  for (const QString& id : ids) {
    // Taking the match out of the old list means a repeated id finds nothing the second time. With
    // A, B, C waiting, the ids C, X, C, A give the order C, A, B and return C, A.
    for (qsizetype i = 0; i < list.size(); ++i)
      if (list[i].eventId == id) {
        ordered.append(list.takeAt(i));
        used << id;
        break;
      }
  }
  ordered.append(list);
  list = ordered;
  renumber(sessionId);
  return used;
}

void DevAgentQueue::renumber(const QString& sessionId) {
  QList<DevQueueEvent>& list = queued_[sessionId];
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].position != i + 1) {
      list[i].position = i + 1;
      list[i].updatedAt = nowMs();
    }
}

Json DevAgentQueue::snapshot(const QString& sessionId) const {
  Json running = Json::array();
  Json runningItems = Json::array();
  // At most one turn runs per session, so both arrays hold one entry or none.
  if (const auto it = running_.constFind(sessionId); it != running_.constEnd()) {
    running.push_back(toStd(it->eventId));
    runningItems.push_back(
        Json{{"event_id", toStd(it->eventId)}, {"title", toStd(preview(it->content))}});
  }
  Json queued = Json::array();
  for (const DevQueueEvent& e : queued_.value(sessionId))
    queued.push_back(Json{{"event_id", toStd(e.eventId)},
                          {"position", e.position},
                          {"content_preview", toStd(preview(e.content))},
                          {"content", toStd(e.content)},
                          {"held", e.held},
                          {"held_reason", toStd(e.heldReason)},
                          {"actions", Json::array({"cancel"})}});
  return Json{{"session_id", toStd(sessionId)},
              {"running", running},
              {"running_items", runningItems},
              {"queued", queued}};
}

Json DevAgentQueue::eventState(const DevQueueEvent& e, const char* state) const {
  // The conversion to std::string makes this compare the text; two char pointers would compare by
  // address.
  const bool queuedNow = std::string(state) == "queued";
  return Json{{"event_id", toStd(e.eventId)},
              {"session_id", toStd(e.sessionId)},
              {"trigger_msg_id", toStd(e.triggerMsgId)},
              {"client_msg_id", toStd(e.clientMsgId)},
              {"content_preview", toStd(preview(e.content))},
              {"content", toStd(e.content)},
              {"state", state},
              {"queue_position", queuedNow ? e.position : 0},
              {"actions", Json::array({queuedNow ? "cancel" : "stop"})},
              {"held", e.held},
              {"held_reason", toStd(e.heldReason)},
              {"updated_at", nowMs()}};
}

} // namespace yorb::devservice
