/*
 * Ties the command names of received frames to operations of the ImService. Small factories wrap a
 * member function or a free handler into an ImCommandHandler; they differ in how they treat the
 * payload's shape and in whether the returned task stands for the work or comes back after the
 * work is done. addCommandChain() stores one such handler per command in the service's own table.
 * The handlers hold a bare ImService pointer, so the service must outlive the use of the table.
 * The two payload readers at the end throw ImFrameError for a shape they can't take.
 */
#include "im/connection/ImCommandChain.h"

#include "im/ImService.h"
#include "im/connection/ImCommandTable.h"
#include "im/connection/ImInlineCommands.h"
#include "records/SessionActivity.h"

namespace yorb::im {

namespace {

using json::Json;
using SyncOperation = void (ImService::*)(const Json&);
using AsyncOperation = core::Task<void> (ImService::*)(Json);

// Entry kinds. `awaited`: the lane waits for the operation. `mapPayload`: runs only when the
// payload is an object (a missing payload reads as the empty one); anything else is ignored.
// `cast`: the payload must be an object as sent; anything else is a parse error.
ImCommandHandler awaited(ImService* im, AsyncOperation operation) {
  // The operation's own task is handed back, so waiting for the handler means waiting for the
  // operation. The payload is moved into a by-value parameter, which leaves no reference to the
  // lambda's frame once it returns. Its shape isn't checked: an array or a string reaches the
  // operation as it is.
  return
      [im, operation](ImInboundFrame frame) { return (im->*operation)(std::move(frame.payload)); };
}

ImCommandHandler mapPayload(ImService* im, SyncOperation operation) {
  return [im, operation](ImInboundFrame frame) {
    // The operation borrows the payload by reference, which holds because it returns before the
    // lambda's frame is destroyed. A payload such as [1,2] is skipped here without an exception.
    if (frame.payload.is_object()) (im->*operation)(frame.payload);
    return core::Task<void>();
  };
}

ImCommandHandler mapPayloadAwaited(ImService* im, AsyncOperation operation) {
  return [im, operation](ImInboundFrame frame) {
    // Tested before the call, so for a payload that is no object the operation isn't started and
    // there is nothing to wait for.
    if (!frame.payload.is_object()) return core::Task<void>();
    return (im->*operation)(std::move(frame.payload));
  };
}

// Goes back to the raw frame through requireMapPayload(), because frame.payload has already turned
// a missing payload into an empty object. A frame with nothing but a cmd therefore throws here,
// while mapPayload() would run its operation with {}. The throw comes before a task is returned,
// as ImCommandHandler demands.
ImCommandHandler cast(ImService* im, SyncOperation operation) {
  return [im, operation](ImInboundFrame frame) {
    (im->*operation)(requireMapPayload(frame));
    return core::Task<void>();
  };
}

// One of the dispatcher's own handlers.
ImCommandHandler inlineHandler(ImService* im, void (*handler)(ImService&, const ImInboundFrame&)) {
  // The handler gets the whole frame, so it can look at the raw frame and the arrival time as well
  // as the payload.
  return [im, handler](ImInboundFrame frame) {
    handler(*im, frame);
    return core::Task<void>();
  };
}

// The handler takes the service as a pointer and the payload by value, so a coroutine keeps both
// in its own frame across its waits.
ImCommandHandler inlineAwaited(ImService* im, core::Task<void> (*handler)(ImService*, Json)) {
  return [im, handler](ImInboundFrame frame) { return handler(im, std::move(frame.payload)); };
}

} // namespace

// The result refers into the caller's frame and is valid no longer than that frame.
const Json& requireMapPayload(const ImInboundFrame& frame) {
  const Json& payload = json::field(frame.frame, "payload");
  if (!payload.is_object())
    throw ImFrameError("payload is " + json::typeName(payload).toStdString() + ", not a map");
  return payload;
}

// Judges the normalised payload: a missing or null one passes as {}, while a payload of 5 throws.
const Json& requireKeyedPayload(const ImInboundFrame& frame) {
  if (!frame.payload.is_object())
    throw ImFrameError("payload is " + json::typeName(frame.payload).toStdString() + ", not a map");
  return frame.payload;
}

// Running this again on the same service replaces each entry with an equal one, since the table is
// keyed by command.
void addCommandChain(ImService& im) {
  ImCommandTable& t = im.commands();
  ImService* s = &im;
  // In the order of the service's protocol table.
  t.add(QStringLiteral("auth_ack"), awaited(s, &ImService::handleAuthAck));
  t.add(QStringLiteral("push_msg"), awaited(s, &ImService::handlePushMsg));
  t.add(QStringLiteral("friend_event"), inlineHandler(s, &handleFriendEventFrame));
  t.add(QStringLiteral("session_member_changed"), inlineAwaited(s, &handleSessionMemberChanged));
  t.add(QStringLiteral("session_access_revoked"),
        inlineAwaited(s, &handleSessionAccessRevokedFrame));
  t.add(QStringLiteral("session_read_sync"), mapPayload(s, &ImService::applySessionReadSync));
  t.add(QStringLiteral("unread_sync"), mapPayload(s, &ImService::applyUnreadSync));
  t.add(QStringLiteral("friend_sync_resp"), inlineHandler(s, &handleFriendSyncResp));
  // No shape test here, unlike the mapPayload() entries: handleStreamChunk() itself has to cope
  // with a payload that is no object.
  t.add(QStringLiteral("stream_chunk"), [s](ImInboundFrame frame) {
    s->handleStreamChunk(frame.payload);
    return core::Task<void>();
  });
  t.add(QStringLiteral("session_activity_sync"), [s](ImInboundFrame frame) {
    // The object test comes first so that fromMap() gets a map to read; anything else is dropped
    // without a parse error.
    if (frame.payload.is_object()) s->applySessionActivity(SessionActivity::fromMap(frame.payload));
    return core::Task<void>();
  });
  t.add(QStringLiteral("session_activity_list_resp"),
        inlineHandler(s, &handleSessionActivityListResp));
  t.add(QStringLiteral("stream_finish"), awaited(s, &ImService::handleStreamFinish));
  t.add(QStringLiteral("send_ack"), awaited(s, &ImService::handleSendAck));
  t.add(QStringLiteral("relay_local_stream_start_ack"),
        cast(s, &ImService::handleRelayLocalStreamStartAck));
  t.add(QStringLiteral("send_nack"), awaited(s, &ImService::handleSendNack));
  t.add(QStringLiteral("retry_msg_ack"), awaited(s, &ImService::handleRetryMsgAck));
  t.add(QStringLiteral("stream_error"), awaited(s, &ImService::handleStreamError));
  t.add(QStringLiteral("delegate_ack"), inlineHandler(s, &handleDelegateAck));
  t.add(QStringLiteral("delegate_list_resp"), inlineHandler(s, &handleDelegateListResp));
  t.add(QStringLiteral("agent_delivery_error"),
        mapPayload(s, &ImService::handleAgentDeliveryError));
  t.add(QStringLiteral("agent_delivery_status"),
        mapPayloadAwaited(s, &ImService::handleAgentDeliveryStatus));
  t.add(QStringLiteral("agent_delivery_status_batch"),
        mapPayloadAwaited(s, &ImService::handleAgentDeliveryStatusBatch));
  t.add(QStringLiteral("agent_output_get_resp"),
        mapPayload(s, &ImService::handleAgentOutputGetResp));
  // This command and agent_toolbar_sync end in the same operation, so a change to
  // applyAgentToolbarSnapshot() affects both.
  t.add(QStringLiteral("agent_toolbar_get_resp"),
        mapPayload(s, &ImService::applyAgentToolbarSnapshot));
  t.add(QStringLiteral("agent_toolbar_sync"), mapPayload(s, &ImService::applyAgentToolbarSnapshot));
  t.add(QStringLiteral("agent_toolbar_action_ack"),
        mapPayload(s, &ImService::handleAgentToolbarActionAck));
  t.add(QStringLiteral("event_state"), mapPayload(s, &ImService::handleEventState));
  t.add(QStringLiteral("event_cancel_result"), mapPayload(s, &ImService::handleEventCancelResult));
  t.add(QStringLiteral("queue_clear_result"), mapPayload(s, &ImService::handleQueueClearResult));
  t.add(QStringLiteral("queue_reorder_result"),
        mapPayload(s, &ImService::handleQueueReorderResult));
  t.add(QStringLiteral("event_hold_result"), mapPayload(s, &ImService::handleEventHoldResult));
  t.add(QStringLiteral("queue_edit_result"), mapPayload(s, &ImService::handleQueueEditResult));
  t.add(QStringLiteral("queue_snapshot"), mapPayload(s, &ImService::handleQueueSnapshot));
  t.add(QStringLiteral("agent_session_bind_resp"), inlineHandler(s, &handleAgentSessionBindResp));
  t.add(QStringLiteral("agent_output_stop_ack"),
        mapPayload(s, &ImService::handleAgentOutputStopAck));
  t.add(QStringLiteral("mcp_frame"), mapPayloadAwaited(s, &ImService::handleMcpFrame));
  t.add(QStringLiteral("agent_output_status"), mapPayload(s, &ImService::applyAgentOutputStatus));
  t.add(QStringLiteral("pull_sync_resp"), awaited(s, &ImService::handlePullSyncResp));
  t.add(QStringLiteral("session_read_ack"), inlineHandler(s, &handleSessionReadAck));
  t.add(QStringLiteral("kicked"), awaited(s, &ImService::handleKicked));
  t.add(QStringLiteral("re_auth_ack"), awaited(s, &ImService::handleReAuthAck));
  // The four entries from here to session_history_resets_query_ack use the strict form: a frame
  // that lacks its payload is reported as a parse error and not applied as an empty map.
  t.add(QStringLiteral("agent_state_sync"), cast(s, &ImService::applyAgentStateSync));
  t.add(QStringLiteral("session_history_reset_ack"), cast(s, &ImService::onSessionHistoryResetAck));
  t.add(QStringLiteral("session_history_reset_sync"),
        cast(s, &ImService::applySessionHistoryResetSync));
  t.add(QStringLiteral("session_history_resets_query_ack"),
        cast(s, &ImService::applySessionHistoryResets));
  t.add(QStringLiteral("push_revoke"), awaited(s, &ImService::handlePushRevoke));
  t.add(QStringLiteral("push_edit"), awaited(s, &ImService::handlePushEdit));
}

} // namespace yorb::im
