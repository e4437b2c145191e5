#pragma once

// FriendQrService: resolves a friend code into the user behind it ("/friends/qr/resolve/<code>")
// and fetches the signed-in user's own code ("/friends/qr").
// Its client is bound to the signed-in session when the service is registered.

#include "conversations/QrOwnCodes.h"
#include "conversations/QrResolveResults.h"
#include "core/async/Task.h"
#include "core/http/HttpClient.h"

#include <QObject>

#include <functional>

namespace yorb::conversations {

class FriendQrService : public QObject {
  Q_OBJECT
public:
  explicit FriendQrService(QObject* parent = nullptr);

  void bindClient(const std::function<void(http::HttpClient*)>& bind);
  // A blank code gives invalidCode without a request; the code goes into the path as one
  // percent-encoded segment.
  core::Task<FriendQrResolveResult> resolveCodeDetailed(QString code);
  // None for a refusal or an error.
  core::Task<std::optional<MyQrCode>> fetchMyQrCode();

  http::HttpClient& httpClient() { return client_; }

private:
  http::HttpClient client_;
};

} // namespace yorb::conversations
