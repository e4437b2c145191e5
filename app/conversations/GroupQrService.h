#pragma once

// GroupQrService: resolves a group code into the invitation behind it
// ("/sessions/group/qr/resolve/<code>"), fetches a group's own code and joins a group by code. Its
// client is bound to the signed-in session when the service is registered.

#include "conversations/QrOwnCodes.h"
#include "conversations/QrResolveResults.h"
#include "core/async/Task.h"
#include "core/http/HttpClient.h"

#include <QObject>

#include <functional>

namespace yorb::conversations {

class GroupQrService : public QObject {
  Q_OBJECT
public:
  explicit GroupQrService(QObject* parent = nullptr);

  void bindClient(const std::function<void(http::HttpClient*)>& bind);
  // A blank code gives invalidCode without a request; the code goes into the path as one
  // percent-encoded segment.
  core::Task<GroupQrResolveResult> resolveCodeDetailed(QString code);
  // GET "/sessions/group/qr?session_id=…"; none for a blank id, a refusal or an error.
  core::Task<std::optional<GroupQrCode>> fetchGroupQrCode(QString sessionId);
  // POST "/sessions/group/join_by_qr"; a blank code is refused without a request.
  core::Task<GroupQrResult> joinByCodeDetailed(QString code);

  static GroupQrResult parseJoinResponse(const json::Json& body, int status);
  static GroupQrResult parseJoinError(const http::HttpError& error);
  // 10004 is the invalid-code text whatever the body says; else the body's `msg`, falling back to
  // the unauthorized text for 10001 or HTTP 401/403, else the unknown-error text.
  static QString messageForCode(const json::Json& body, qint64 code, int status);
  static QString messageForHttpError(const http::HttpError& error);

  http::HttpClient& httpClient() { return client_; }

private:
  http::HttpClient client_;
};

} // namespace yorb::conversations
