#pragma once

// SessionService: the session REST service. Created not ready; its initialisation gives it its
// HTTP client (10 s to connect and to receive, the default base URL) bound to the signed-in
// session, and makes it ready. The session calls themselves come with the session area.

#include "core/http/HttpClient.h"

#include <QObject>

#include <memory>

namespace yorb::auth {
class AuthService;
}

namespace yorb::im {

class SessionService : public QObject {
  Q_OBJECT
public:
  explicit SessionService(QObject* parent = nullptr) : QObject(parent) {}

  // Never fails; without an AuthService the client stays unbound.
  void initClient(auth::AuthService* auth);

  bool isReady() const { return ready_; }
  http::HttpClient* httpClient() const { return client_.get(); }

private:
  std::unique_ptr<http::HttpClient> client_;
  bool ready_ = false;
};

} // namespace yorb::im
