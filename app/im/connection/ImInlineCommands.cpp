/*
 * Applies received command frames to the client: friend events, session membership and access,
 * activity lists, delegation, session binding and read acknowledgements. Most handlers read the
 * payload field by field and pass the result to ImService, while the two delegation handlers build
 * a new delegate map and assign it to the shared state. The plain functions finish before they
 * return and borrow the frame; the two coroutines own their payload because they wait. The bind
 * reply differs in that it completes a pending request found by its seq.
 */
#include "im/connection/ImInlineCommands.h"

#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImReplyMatcher.h"
#include "records/SessionActivity.h"

#include <vector>

namespace yorb::im {

namespace {

using json::Json;

// Strict: the number 1, the text "true" and a missing field all read as false.
bool isTrue(const Json& value) {
  return value.is_boolean() && value.get<bool>();
}

QString trimmedText(const Json& map, const char* key) {
  return json::trimmedOrEmpty(json::field(map, key));
}

} // namespace

// A positive limit in the frame wins, then a positive stored one, then the default: 5 over a
// stored 3 gives 5, while 0 over a stored 3 gives 3.
qint64 delegateReplyLimit(const Json& raw, const ImDelegateEntry* stored) {
  const qint64 given = json::toIntOrZero(raw);
  if (given > 0) return given;
  if (stored && stored->maxConsecutiveReplies > 0) return stored->maxConsecutiveReplies;
  return kDefaultDelegateMaxConsecutiveReplies;
}

void handleFriendEventFrame(ImService& im, const ImInboundFrame& frame) {
  if (!frame.payload.is_object() || !im.hasFriendService()) return;
  im.handleFriendEvent(frame.payload);
  // Advanced after the event has been handled, so a handler that throws leaves the number where it
  // was.
  im.advanceFriendEventSeq(json::field(frame.payload, "event_seq"));
}

void handleFriendSyncResp(ImService& im, const ImInboundFrame& frame) {
  // Cleared before the payload is read, so an unusable payload does not leave the sync marked as
  // running.
  im.clearFriendSyncInFlight();
  const Json& payload = requireKeyedPayload(frame);
  const bool friendsPresent = im.hasFriendService();
  const bool hasMore = isTrue(json::field(payload, "has_more"));
  const Json& events = json::field(payload, "events");
  if (friendsPresent && events.is_array()) {
    for (const Json& event : events) {
      if (!event.is_object()) continue;
      im.handleFriendEvent(event);
      // Advanced event by event: if a later one throws, the number still covers those already
      // handled.
      im.advanceFriendEventSeq(json::field(event, "event_seq"));
    }
  }
  // The page's end is taken even without the friend service, so the next page starts after it.
  im.advanceFriendEventSeq(json::field(payload, "max_event_seq"));
  if (hasMore) im.requestFriendSync();
}

// The payload comes by value because the coroutine may still be waiting when the frame that
// carried it is gone.
core::Task<void> handleSessionMemberChanged(ImService* im, Json payload) {
  co_await core::bindTo(im);
  if (!payload.is_object()) co_return;
  const QString sessionId = trimmedText(payload, "session_id");
  if (sessionId.isEmpty()) co_return;
  im->onGroupMembersChanged(sessionId);
  // The payload is moved away here; sessionId is a separate string and stays valid.
  auto applied = im->applySessionSystemEvent(sessionId, std::move(payload));
  co_await applied;
}

core::Task<void> handleSessionAccessRevokedFrame(ImService* im, Json payload) {
  co_await core::bindTo(im);
  if (!payload.is_object()) co_return;
  const QString sessionId = trimmedText(payload, "session_id");
  if (sessionId.isEmpty()) co_return;
  const Json& reason = json::field(payload, "reason");
  // A missing or null reason is recorded as "revoked". The reason is recorded before the
  // revocation is handled, so it is already in place when that work runs.
  im->recordSessionRevocation(sessionId, reason.is_null() ? QStringLiteral("revoked")
                                                          : json::trimmedOrEmpty(reason));
  auto handled = im->handleSessionAccessRevoked(sessionId);
  co_await handled;
}

void handleSessionActivityListResp(ImService& im, const ImInboundFrame& frame) {
  if (!frame.payload.is_object()) return;
  std::vector<SessionActivity> activities;
  const Json& list = json::field(frame.payload, "activities");
  if (list.is_array()) {
    for (const Json& item : list)
      if (item.is_object()) activities.push_back(SessionActivity::fromMap(item));
  }
  // A missing list still arrives here, as an empty one.
  im.applySessionActivityList(trimmedText(frame.payload, "session_id"), activities);
}

void handleDelegateAck(ImService& im, const ImInboundFrame& frame) {
  const Json& payload = requireKeyedPayload(frame);
  const QString sessionId = json::textForm(json::field(payload, "session_id"));
  const QString agentId = trimmedText(payload, "agent_id");
  const bool active = isTrue(json::field(payload, "active"));
  const qint64 limit =
      im.delegateMaxConsecutiveReplies(json::field(payload, "max_consecutive_replies"), sessionId);
  // The change is made on a copy and the whole map is assigned back at the end, so the shared
  // state never holds a half-made change.
  ImDelegateStates states = im.delegateStates();
  if (active) {
    // A fresh entry: an earlier delivery error of the session is forgotten.
    states.insert(sessionId, ImDelegateEntry{agentId, true, limit, false, QString()});
  } else {
    states.remove(sessionId);
  }
  im.state().delegateStates = std::move(states);
}

void handleDelegateListResp(ImService& im, const ImInboundFrame& frame) {
  const Json& payload = requireKeyedPayload(frame);
  // The list replaces every entry: a limit the list leaves out is not taken from before.
  ImDelegateStates states;
  const Json& delegates = json::field(payload, "delegates");
  if (delegates.is_array()) {
    for (const Json& delegate : delegates) {
      if (!delegate.is_object()) continue;
      const QString sessionId = json::textForm(json::field(delegate, "session_id"));
      const QString agentId = trimmedText(delegate, "agent_id");
      // Looks in the map being built, so it finds an entry only when the list names a session
      // twice: a first entry with limit 4 and a second without a limit keep 4.
      const auto stored = states.constFind(sessionId);
      const qint64 limit = delegateReplyLimit(json::field(delegate, "max_consecutive_replies"),
                                              stored == states.constEnd() ? nullptr : &*stored);
      // An entry needs both ids; one without either is skipped and the rest of the list still
      // counts.
      if (sessionId.isEmpty() || agentId.isEmpty()) continue;
      states.insert(sessionId, ImDelegateEntry{agentId, true, limit, false, QString()});
    }
  }
  // Assigned even when the frame carries no delegates array, which then leaves no session
  // delegated.
  im.state().delegateStates = std::move(states);
}

void handleAgentSessionBindResp(ImService& im, const ImInboundFrame& frame) {
  const Json& seq = json::field(frame.frame, "seq");
  // Its time-out may have ended it already.
  std::optional<ImMapCompleter> taken =
      im.pendingRequests().sessionBind.takeReply(replySeqKey(seq, false), seq);
  if (!taken) return;
  ImMapCompleter& completer = *taken;
  const Json& payload = json::field(frame.frame, "payload");
  if (payload.is_object()) {
    if (const std::optional<QString> error = replyError(payload)) {
      const QString code = trimmedText(payload, "code");
      // A code of "denied" with the error "no access" fails the request with "denied: no access";
      // without a code the error stands alone.
      completer.fail(code.isEmpty() ? *error : code + QStringLiteral(": ") + *error);
      return;
    }
    completer.complete(core::Outcome<Json>::success(payload));
    return;
  }
  // A frame without a payload reads as the empty map, as every frame does.
  if (payload.is_null()) {
    completer.complete(core::Outcome<Json>::success(Json::object()));
    return;
  }
  // An array, text or number as payload fails the request at once, so its caller need not wait for
  // the time-out.
  completer.fail(QString::fromUtf8(kSessionBindMalformedError));
}

void handleSessionReadAck(ImService& im, const ImInboundFrame& frame) {
  const Json& payload = requireKeyedPayload(frame);
  const QString sessionId = trimmedText(payload, "session_id");
  if (sessionId.isEmpty()) return;
  im.onSessionReadAck(sessionId, json::toIntOrZero(json::field(payload, "code")),
                      trimmedText(payload, "last_read_msg_id"));
}

} // namespace yorb::im
