#pragma once

#include "core/http/AuthGate.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace yorb::http {

class HttpClient;

// The authentication service's side of the REST clients: its own client and the clients of the
// other services, bound in order, which all follow one base URL and carry the auth interceptor.
class BoundHttpClients {
public:
  BoundHttpClients(AuthGate* gate, HttpClient* ownClient) : gate_(gate), own_(ownClient) {}

  // Holds the client once (in binding order), gives it the base URL in force and appends the
  // auth interceptor (again, when bound twice).
  void bindHttpClient(HttpClient* client);
  // The trimmed URL on the own client, then on every bound client; blank text changes nothing.
  // A URL a client refuses stops there: false with `error`.
  bool applyApiBaseUrl(const QString& url, QString* error = nullptr);
  void attachAuthInterceptor(HttpClient* client);

  // The bound clients still alive, in binding order.
  QList<HttpClient*> clients() const;

private:
  AuthGate* gate_;
  QPointer<HttpClient> own_;
  QList<QPointer<HttpClient>> bound_;
};

} // namespace yorb::http
