#pragma once

// ApiService: the thin REST facade of the message and session endpoints that screens and the chat
// service call directly. It holds no state: a caller builds one over the registered
// SessionService for a call and drops it afterwards. Nothing here raises: every outcome is a
// result code (0 success; the service's own code; 10003 for a missing session id, with no request;
// 4003 / 4004 for HTTP 403 / 404 without a body code; 50001 for everything else).

#include "core/async/Task.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace yorb::http {
class HttpResult;
}

namespace yorb::im {

class SessionService;

// One page of `/messages/history`.
struct MessageHistoryPage {
  // Store rows (msg_id, session_id, sender_id, sender_type, msg_type, content, extra,
  // quoted_message_id, created_at, visible_to) in the order the service sent them.
  std::vector<nlohmann::json> messages;
  bool hasMore = false;
  // The id of the last element of the reply with a non-empty id, also of one left out of
  // `messages`; paging goes on from it.
  QString nextBeforeId;
  qint64 code = 0;
};

// Results of the session setters; code 0 is success. No display text travels with them: the
// callers choose their own messages.
struct SessionMuteResult {
  qint64 code = 0;
};
struct SessionPinResult {
  qint64 pinnedAt = 0; // ms; 0 unless the pin succeeded
  qint64 code = 0;
};
struct SessionRenameResult {
  QString title; // what the service stored; empty unless success
  qint64 code = 0;
  int httpStatus = 0; // 0 without a reply; 200 for an empty id and for failures of our own
};

class ApiService {
public:
  explicit ApiService(SessionService& service) : service_(&service) {}

  // Session actions (ApiSessionActions.cpp). An empty session id is code 10003 without a request.
  core::Task<SessionMuteResult> setSessionMuted(QString sessionId, bool muted) const;
  core::Task<SessionPinResult> setSessionPinned(QString sessionId, bool pinned) const;
  core::Task<SessionRenameResult> renameSession(QString sessionId, QString title) const;
  // The session id the service gives for the peer (its `code` must be the number 0), or none.
  core::Task<std::optional<QString>> createSession(QString peerId, qint64 peerType) const;
  core::Task<std::optional<QString>> openLatestSession(QString peerId, qint64 peerType) const;
  // A group holding only the user; none for a blank name (without a request) or a refusal.
  core::Task<std::optional<QString>> createGroupSession(QString name) const;

  // A limit below 1 is sent as 20, above 100 as 100; a before-id that is none, blank or "0" asks
  // for the newest messages.
  core::Task<MessageHistoryPage> fetchMessageHistory(std::optional<QString> beforeId, int limit,
                                                     QString sessionId) const;

  // The user's revoke of a message (ApiMessageActions.cpp): true only when the service answered
  // HTTP 200 with code 0; an empty id (either one, trimmed) is false without a request. Failures
  // are logged, never raised.
  core::Task<bool> deleteMessage(QString msgId, QString sessionId) const;

private:
  SessionService* service_;
};

// The forwarders the screens call: one facade over the service, one method.
core::Task<SessionMuteResult> requestSetSessionMuted(SessionService& service, QString sessionId,
                                                     bool muted);
core::Task<SessionPinResult> pinSessionViaApi(SessionService& service, QString sessionId,
                                              bool pinned);
core::Task<SessionRenameResult> requestRenameSession(SessionService& service, QString sessionId,
                                                     QString title);
core::Task<bool> requestDeleteMessage(SessionService& service, QString msgId, QString sessionId);

// The code of a reply read for a code result: the body's code (read loosely) on HTTP 200 with an
// object body; for a failed request with a reply, its body's code, else 4003 / 4004 for 403 / 404,
// else 50001; 50001 for every other outcome. `data` is set to the body's data on a zero code.
qint64 readApiCode(const http::HttpResult& result, const nlohmann::json** data = nullptr);

// A history time: none and blank text give 0; an integer (or a number cut to one, or integer
// text) is scaled from seconds; other text is read as an ISO 8601 date-time (0 when it is none).
qint64 parseEpochMillis(const nlohmann::json& value);

// The history reply's data as a page (code 0).
MessageHistoryPage historyPageFrom(const nlohmann::json& data, const QString& sessionId);

} // namespace yorb::im
