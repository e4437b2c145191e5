#pragma once

// GroupQrService: resolves a group code into the invitation behind it
// ("/sessions/group/qr/resolve/<code>"). Its client is bound to the signed-in session when the
// service is registered.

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

  http::HttpClient& httpClient() { return client_; }

private:
  http::HttpClient client_;
};

} // namespace yorb::conversations
