#pragma once

// The small handlers of received commands that the dispatcher runs itself: friend events and
// friend-sync pages, member changes and revoked access, presence lists, the session's AI delegate,
// the answer to a session bind request and the read-receipt acknowledgement. Each reads the frame
// leniently and hands the result to the area that owns it.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/connection/ImCommandTable.h"
#include "im/connection/ImDelegateStates.h"

#include <QString>

namespace yorb::im {

class ImService;

// The text of a failed bind request whose answer is no object.
inline constexpr const char* kSessionBindMalformedError = "会话绑定失败：响应格式无效";

// The given limit when it is a positive integer, else the stored entry's positive limit, else 10.
qint64 delegateReplyLimit(const json::Json& raw, const ImDelegateEntry* stored);

void handleFriendEventFrame(ImService& im, const ImInboundFrame& frame);
void handleFriendSyncResp(ImService& im, const ImInboundFrame& frame);
core::Task<void> handleSessionMemberChanged(ImService* im, json::Json payload);
core::Task<void> handleSessionAccessRevokedFrame(ImService* im, json::Json payload);
void handleSessionActivityListResp(ImService& im, const ImInboundFrame& frame);
void handleDelegateAck(ImService& im, const ImInboundFrame& frame);
void handleDelegateListResp(ImService& im, const ImInboundFrame& frame);
void handleAgentSessionBindResp(ImService& im, const ImInboundFrame& frame);
void handleSessionReadAck(ImService& im, const ImInboundFrame& frame);

} // namespace yorb::im
