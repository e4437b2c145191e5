/*
 * Keeps a group of REST clients on one base URL and gives each an auth interceptor over the same
 * gate. The list holds weak pointers, so a destroyed client leaves a null entry that the loops
 * skip.
 */
#include "core/http/BoundHttpClients.h"

#include "core/http/AuthInterceptor.h"
#include "core/http/HttpClient.h"
#include "core/text/TextTrim.h"

namespace yorb::http {

void BoundHttpClients::bindHttpClient(HttpClient* client) {
  if (!client) return;
  if (!bound_.contains(client)) bound_.append(client);
  // Without an own client, or with a blank URL on it, the new client keeps the URL it came with.
  const QString base = own_ ? text::trimmed(own_->baseUrl()) : QString();
  if (!base.isEmpty()) client->setBaseUrl(base);
  attachAuthInterceptor(client);
}

bool BoundHttpClients::applyApiBaseUrl(const QString& url, QString* error) {
  const QString trimmed = text::trimmed(url);
  if (trimmed.isEmpty()) return true;
  if (own_ && !own_->setBaseUrl(trimmed, error)) return false;
  // setBaseUrl() makes the same host check on each client, so a bad URL is refused by the first
  // one asked, before any has changed.
  for (const QPointer<HttpClient>& client : bound_)
    if (client && !client->setBaseUrl(trimmed, error)) return false;
  return true;
}

void BoundHttpClients::attachAuthInterceptor(HttpClient* client) {
  if (client) client->addInterceptor(std::make_shared<AuthInterceptor>(gate_));
}

QList<HttpClient*> BoundHttpClients::clients() const {
  QList<HttpClient*> out;
  for (const QPointer<HttpClient>& client : bound_)
    if (client) out.append(client);
  return out;
}

} // namespace yorb::http
