/*
 * Reads queue events from JSON and keeps a queue in order. Events enter through fromJson, which
 * gives none when an id it needs or the state is missing; sortAgentQueueEvents orders them, and
 * renumberQueuePositions sorts first and then closes the gaps in the positions. Sorting changes
 * the caller's list, while copyWith and renumbering return new values.
 */
#include "records/agentrun/AgentQueueEvent.h"

#include "core/text/TextTrim.h"

#include <algorithm>

namespace yorb::agentrun {

namespace {

using json::field;
using json::Json;

// Sort key for events without a place; it puts them behind every position below it.
constexpr qint64 kUnplaced = 1048576;

QString text(const Json& map, const char* key) {
  return json::trimmedOrEmpty(field(map, key));
}

qint64 sortPosition(const AgentQueueEvent& e) {
  return e.queuePosition <= 0 ? kUnplaced : e.queuePosition;
}

} // namespace

std::optional<AgentQueueEvent> AgentQueueEvent::fromJson(const Json& map,
                                                         const QString& sessionId) {
  AgentQueueEvent e;
  // A non-empty argument wins over the map even if it holds only blanks; it then trims to nothing
  // and the event is refused.
  e.sessionId = sessionId.isEmpty() ? text(map, "session_id") : text::trimmed(sessionId);
  if (e.sessionId.isEmpty()) return std::nullopt;
  e.eventId = text(map, "event_id");
  e.state = text(map, "state");
  if (e.eventId.isEmpty() || e.state.isEmpty()) return std::nullopt;
  e.triggerMsgId = text(map, "trigger_msg_id");
  e.clientMsgId = text(map, "client_msg_id");
  e.contentPreview = text(map, "content_preview");
  e.queuePosition = json::parseIntLoose(field(map, "queue_position"));
  e.updatedAt = json::parseIntLoose(field(map, "updated_at"));
  e.actions = parseQueueEventActions(field(map, "actions"));
  // The full text keeps its blanks; a blank one gives way to the preview.
  e.content = json::textForm(field(map, "content"));
  if (text::trimmed(e.content).isEmpty()) e.content = e.contentPreview;
  const Json& held = field(map, "held");
  e.held = held.is_boolean() && held.get<bool>();
  e.heldReason = text(map, "held_reason");
  return e;
}

// An absent argument keeps the field, while an empty reason clears it. The hold flag and its
// reason are set independently, so releasing a hold takes both false and an empty text.
AgentQueueEvent AgentQueueEvent::copyWith(std::optional<qint64> position,
                                          std::optional<qint64> updated, std::optional<bool> isHeld,
                                          std::optional<QString> reason) const {
  AgentQueueEvent copy = *this;
  if (position) copy.queuePosition = *position;
  if (updated) copy.updatedAt = *updated;
  if (isHeld) copy.held = *isHeld;
  if (reason) copy.heldReason = *reason;
  return copy;
}

bool isTerminalQueueEventState(const QString& state) {
  const QString s = text::trimmed(state);
  return s == u"responded" || s == u"completed" || s == u"failed" || s == u"timeout" ||
         s == u"canceled";
}

QStringList parseQueueEventActions(const Json& value) {
  QStringList out;
  if (!value.is_array()) return out;
  for (const Json& item : value) {
    // ["stop", {"type": "stop"}, " cancel "] gives "stop", "cancel"; an object without a type
    // gives an empty text and is dropped.
    const QString action = item.is_object() ? text(item, "type") : json::trimmedOrEmpty(item);
    if (!action.isEmpty() && !out.contains(action)) out << action;
  }
  return out;
}

void sortAgentQueueEvents(QList<AgentQueueEvent>& events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const AgentQueueEvent& a, const AgentQueueEvent& b) {
                     const qint64 pa = sortPosition(a);
                     const qint64 pb = sortPosition(b);
                     if (pa != pb) return pa < pb;
                     if (a.updatedAt != b.updatedAt) return a.updatedAt < b.updatedAt;
                     // The id settles equal times, so events with different ids sort the same way
                     // whatever order they came in.
                     return a.eventId < b.eventId;
                   });
}

QList<AgentQueueEvent> renumberQueuePositions(QList<AgentQueueEvent> events) {
  sortAgentQueueEvents(events);
  // A running event has no place and never gets one: a place would make it look holdable,
  // editable and movable.
  qint64 next = 1;
  // Relies on the sort above: positions 0, 5, 2 are first ordered 2, 5, 0 and then become 1, 2, 0.
  for (AgentQueueEvent& e : events)
    if (e.queuePosition >= 1) e.queuePosition = next++;
  return events;
}

} // namespace yorb::agentrun
