// The demo agent's queue on the chat socket. `queue_snapshot_query` answers `queue_snapshot`;
// `event_hold`, `queue_edit`, `event_cancel`, `queue_clear` and `queue_reorder` change the queue
// of a session the user belongs to and answer their result frames; each change is pushed to the
// session's members as `event_state`. Refusals and silence are scripted with the socket script
// (a result frame with "ok": false, or no reply). A session's seed entry may hold the queue it
// starts with: "agent_queue": {"running": text, "queued": [{"content", "held", "held_reason"}]}.
#include "DevAgentQueue.h"
#include "DevContext.h"
#include "DevFrames.h"

#include <QDateTime>
#include <QSet>

namespace yorb::devservice {

namespace {

// The empty id is ruled out first, so a frame without session_id never counts as a member's.
bool isMember(const DevState& state, const QString& userId, const QString& sessionId) {
  return !sessionId.isEmpty() && state.membersOfSession(sessionId).contains(userId);
}

// Sends the frame to each member by user id. The user who made the change is a member too, so the
// push reaches them in addition to their result frame.
void pushToMembers(DevContext& context, const QString& sessionId, const Json& frame) {
  for (const QString& member : context.state.membersOfSession(sessionId)) {
    SocketSelector selector;
    selector.userId = member;
    context.hub.inject(selector, frame, std::nullopt);
  }
}

// The service echoes no seq in queue replies: clients pair them by session and event.
Json resultFrame(const char* cmd, Json payload) {
  return Json{
      {"cmd", cmd}, {"seq", QDateTime::currentMSecsSinceEpoch()}, {"payload", std::move(payload)}};
}

// The event supplies both the session to push to and the reported fields, so a copy of an event
// already removed from the queue works as well.
void pushState(DevContext& context, const DevQueueEvent& event, const char* state) {
  pushToMembers(context, event.sessionId,
                Json{{"cmd", "event_state"},
                     {"seq", QDateTime::currentMSecsSinceEpoch()},
                     {"payload", context.agentQueue->eventState(event, state)}});
}

// Every queued event of the session again: positions may have moved.
void pushQueued(DevContext& context, const QString& sessionId) {
  for (const DevQueueEvent& e : context.agentQueue->queued(sessionId))
    pushState(context, e, "queued");
}

// The seeded queues, once per session (each member's entry may repeat it).
void seedQueues(const DevState& state, DevAgentQueue& queue) {
  // Sessions whose queue has been taken from some member's entry. The first usable entry wins and
  // its account becomes the sender of the seeded turns; later ones are ignored, so turns are not
  // queued twice.
  QSet<QString> seeded;
  for (const DevAccount& account : state.accounts())
    for (const Json& entry : account.sessions) {
      if (!entry.is_object()) continue;
      const auto seed = entry.find("agent_queue");
      const QString sessionId = jsonText(entry, "session_id").trimmed();
      // An entry without a usable queue is skipped before the session is marked, so another
      // member's entry can still supply it.
      if (seed == entry.end() || !seed->is_object() || sessionId.isEmpty() ||
          seeded.contains(sessionId))
        continue;
      seeded.insert(sessionId);
      // Fields common to the running turn and the waiting ones; each event below starts as a copy
      // of this and gets its own id.
      DevQueueEvent base;
      base.sessionId = sessionId;
      base.senderId = account.id;
      base.agentId = jsonText(entry, "peer_id");
      if (const QString running = jsonText(*seed, "running"); !running.isEmpty()) {
        DevQueueEvent event = base;
        event.eventId = queue.newEventId();
        event.content = running;
        // This mark is what lets stopSeededTurn end the turn; without it the session would stay
        // busy, as no reply streams to finish it.
        event.seeded = true;
        queue.setRunning(event);
      }
      const auto queued = seed->find("queued");
      if (queued == seed->end() || !queued->is_array()) continue;
      for (const Json& item : *queued) {
        if (!item.is_object()) continue;
        DevQueueEvent event = base;
        event.eventId = queue.newEventId();
        event.content = jsonText(item, "content");
        const auto held = item.find("held");
        // Only a JSON true holds the event; a missing value, 1 or "true" leaves it free to run.
        event.held = held != item.end() && held->is_boolean() && held->get<bool>();
        // A reason given for an event that isn't held is dropped, so a reason goes only with a
        // hold.
        event.heldReason = event.held ? jsonText(item, "held_reason") : QString();
        // Positions follow the seed's order. A skipped item that is no object uses up neither a
        // position nor an event id.
        queue.enqueue(event);
      }
    }
}

} // namespace

void stopSeededTurn(DevContext& context, const QString& sessionId) {
  DevAgentQueue& queue = *context.agentQueue;
  // This is a copy, so the turn can still be reported after finishRunning has dropped the stored
  // one.
  const std::optional<DevQueueEvent> turn = queue.runningEvent(sessionId);
  // With no running turn, or one that wasn't seeded, nothing changes and nothing is pushed.
  if (!turn || !turn->seeded) return;
  // The running slot is freed first, so the session no longer counts as busy when the next turn
  // starts, and members hear of the cancellation before that start.
  queue.finishRunning(sessionId);
  pushState(context, *turn, "canceled");
  // The callback is set from elsewhere and may be empty; calling an empty std::function would
  // throw.
  if (queue.startNext) queue.startNext(sessionId);
}

void registerAgentQueueCommands(DevContext& context) {
  DevSocketHub& hub = context.hub;
  // The handlers keep this reference and the context, so both must live as long as the hub can
  // call them.
  DevAgentQueue& queue = *context.agentQueue;
  // Seeding comes before the commands are added, so the first query already sees the seeded turns.
  seedQueues(context.state, queue);

  hub.addCommand(QStringLiteral("queue_snapshot_query"), [&context, &queue](SocketClient& client,
                                                                            const Json& frame) {
    const QString sessionId = jsonText(framePayload(frame), "session_id").trimmed();
    // A user outside the session gets no reply at all, unlike the other commands, which answer
    // with a refusal.
    if (!isMember(context.state, client.userId, sessionId)) return;
    context.hub.send(client, resultFrame("queue_snapshot", queue.snapshot(sessionId)));
  });

  hub.addCommand(
      QStringLiteral("event_hold"), [&context, &queue](SocketClient& client, const Json& frame) {
        const Json& payload = framePayload(frame);
        const QString sessionId = jsonText(payload, "session_id").trimmed();
        const QString eventId = jsonText(payload, "event_id").trimmed();
        // A missing "hold" reads as false and so releases the event.
        const bool hold = payload.value("hold", false) == true;
        Json result{{"session_id", toStd(sessionId)}, {"event_id", toStd(eventId)}};
        // Someone outside the session gets the same error as for an unknown event, and the queue
        // isn't searched for them.
        DevQueueEvent* event = isMember(context.state, client.userId, sessionId)
                                   ? queue.find(sessionId, eventId)
                                   : nullptr;
        if (!event) {
          result.update(Json{{"ok", false}, {"held", false}, {"error", "event_not_queued"}});
          context.hub.send(client, resultFrame("event_hold_result", result));
          return;
        }
        event->held = hold;
        // Releasing clears the reason, so an old one can't show up on an event that is free to
        // run.
        event->heldReason = hold ? jsonText(payload, "reason").trimmed() : QString();
        // The push works from a copy, so it doesn't depend on the pointer into the list staying
        // valid.
        const DevQueueEvent changed = *event;
        result.update(Json{{"ok", true}, {"held", hold}});
        context.hub.send(client, resultFrame("event_hold_result", result));
        pushState(context, changed, "queued");
        // Waiting turns normally start when an answer ends. If nothing is running, no such end
        // will come, so releasing the only waiting event has to start it here. The state is pushed
        // first, so members see the release before the start.
        if (!hold && !queue.isBusy(sessionId) && queue.startNext) queue.startNext(sessionId);
      });

  hub.addCommand(QStringLiteral("queue_edit"), [&context, &queue](SocketClient& client,
                                                                  const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    const QString eventId = jsonText(payload, "event_id").trimmed();
    const QString content = jsonText(payload, "content");
    Json result{{"session_id", toStd(sessionId)}, {"event_id", toStd(eventId)}};
    DevQueueEvent* event = isMember(context.state, client.userId, sessionId)
                               ? queue.find(sessionId, eventId)
                               : nullptr;
    // Content of nothing but blanks is refused and the old text stays. The trimming is for this
    // test only; accepted content is stored with its outer spaces. If the event is missing too,
    // that error is the one reported.
    if (!event || content.trimmed().isEmpty()) {
      result.update(Json{{"ok", false}, {"error", event ? "empty_content" : "event_not_queued"}});
      context.hub.send(client, resultFrame("queue_edit_result", result));
      return;
    }
    event->content = content;
    // The edit ends the hold the client took for editing; a hold of the user's own stays.
    const bool releasedEditing = event->held && event->heldReason == u"editing";
    if (releasedEditing) {
      event->held = false;
      event->heldReason.clear();
    }
    const DevQueueEvent changed = *event;
    result["ok"] = true;
    context.hub.send(client, resultFrame("queue_edit_result", result));
    pushState(context, changed, "queued");
    // As with a release through event_hold, an idle session needs a start here, or the edited turn
    // would go on waiting.
    if (releasedEditing && !queue.isBusy(sessionId) && queue.startNext) queue.startNext(sessionId);
  });

  hub.addCommand(QStringLiteral("event_cancel"),
                 [&context, &queue](SocketClient& client, const Json& frame) {
                   const Json& payload = framePayload(frame);
                   const QString sessionId = jsonText(payload, "session_id").trimmed();
                   const QString eventId = jsonText(payload, "event_id").trimmed();
                   Json result{{"session_id", toStd(sessionId)}, {"event_id", toStd(eventId)}};
                   DevQueueEvent* event = isMember(context.state, client.userId, sessionId)
                                              ? queue.find(sessionId, eventId)
                                              : nullptr;
                   if (!event) {
                     result.update(Json{{"ok", false}, {"msg", "This task is no longer queued."}});
                     context.hub.send(client, resultFrame("event_cancel_result", result));
                     return;
                   }
                   // Removing the event invalidates the pointer, so the copy has to be taken first
                   // for the push below. Only waiting events are found here; the running turn is
                   // not in this list.
                   const DevQueueEvent canceled = *event;
                   queue.remove(sessionId, eventId);
                   result.update(Json{{"ok", true}, {"canceled", true}});
                   context.hub.send(client, resultFrame("event_cancel_result", result));
                   pushState(context, canceled, "canceled");
                 });

  hub.addCommand(QStringLiteral("queue_clear"), [&context, &queue](SocketClient& client,
                                                                   const Json& frame) {
    const QString sessionId = jsonText(framePayload(frame), "session_id").trimmed();
    if (!isMember(context.state, client.userId, sessionId)) {
      context.hub.send(client,
                       resultFrame("queue_clear_result", {{"session_id", toStd(sessionId)},
                                                          {"ok", false},
                                                          {"msg", "Not a session of yours."}}));
      return;
    }
    // The list is copied before it is emptied, since the ids and the pushed states below are built
    // from it. Held events go as well, while the running turn is left alone.
    const QList<DevQueueEvent> all = queue.queued(sessionId);
    queue.queued(sessionId).clear();
    Json ids = Json::array();
    for (const DevQueueEvent& e : all)
      ids.push_back(toStd(e.eventId));
    // Clearing an empty queue also succeeds, with an empty list of ids and no pushes after it.
    context.hub.send(client, resultFrame("queue_clear_result", {{"session_id", toStd(sessionId)},
                                                                {"ok", true},
                                                                {"canceled_event_ids", ids}}));
    for (const DevQueueEvent& e : all)
      pushState(context, e, "canceled");
  });

  hub.addCommand(QStringLiteral("queue_reorder"), [&context, &queue](SocketClient& client,
                                                                     const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    if (!isMember(context.state, client.userId, sessionId)) {
      context.hub.send(client,
                       resultFrame("queue_reorder_result", {{"session_id", toStd(sessionId)},
                                                            {"ok", false},
                                                            {"msg", "Not a session of yours."}}));
      return;
    }
    // If the ids are missing or not an array, this stays empty: the order doesn't change and the
    // reply is ok with nothing applied.
    QStringList ids;
    if (const auto it = payload.find("ordered_event_ids"); it != payload.end() && it->is_array())
      for (const Json& id : *it)
        ids << jsonText(id).trimmed();
    Json applied = Json::array();
    // Only ids that were found come back. With e1, e2, e3 waiting, a request for e3, e9 gives the
    // order e3, e1, e2 and applies just e3.
    for (const QString& id : queue.reorder(sessionId, ids))
      applied.push_back(toStd(id));
    context.hub.send(client, resultFrame("queue_reorder_result", {{"session_id", toStd(sessionId)},
                                                                  {"ok", true},
                                                                  {"applied_event_ids", applied}}));
    // Moving one event can shift the positions of others the client didn't name, so the whole
    // queue is sent again.
    pushQueued(context, sessionId);
  });
}

} // namespace yorb::devservice
