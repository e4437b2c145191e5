#pragma once

// FavoriteServiceBase: the shared start of a small REST service object of the favourites
// family: its own HTTP client (10 s to connect, 10 s to receive, the default REST base URL) and a
// bound flag. Before each call the service calls ensureBound(), which hands the client once to
// the registered authentication service (region base URL, bearer token, locale); errors of the
// binding are ignored.

#include "core/http/HttpClient.h"

#include <QObject>

#include <functional>

namespace yorb::auth {

class FavoriteServiceBase : public QObject {
  Q_OBJECT
public:
  // Hands the client to whoever binds it.
  using Binder = std::function<void(http::HttpClient*)>;

  // Unset binder: the registered AuthService's, when there is one.
  explicit FavoriteServiceBase(QObject* parent = nullptr, Binder binder = {});

  http::HttpClient& httpClient() { return client_; }
  bool isBound() const { return bound_; }
  bool busy() const { return busy_; }

protected:
  void ensureBound();
  void setBusy(bool busy) { busy_ = busy; }

private:
  Binder binder_;
  http::HttpClient client_;
  bool bound_ = false;
  bool busy_ = false;
};

} // namespace yorb::auth
