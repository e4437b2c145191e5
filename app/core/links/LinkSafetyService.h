#pragma once

// LinkSafetyService: the service's verdicts on web links before they open, and the verdicts of
// recent links. Registered shortly after start-up; one instance for the life of the process.

#include "core/async/Task.h"
#include "core/http/HttpTypes.h"
#include "core/links/LinkSafetyVerdict.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <optional>

namespace yorb::http {
class HttpClient;
struct HttpClientOptions;
} // namespace yorb::http

namespace yorb::core {

class LinkSafetyService : public QObject {
  Q_OBJECT
public:
  static constexpr int kMaxCachedVerdicts = 512;
  static constexpr int kTimeoutMs = 5000;

  // On the service's REST base URL with 5 s to connect and 5 s to receive.
  explicit LinkSafetyService(QObject* parent = nullptr);
  explicit LinkSafetyService(const http::HttpClientOptions& options, QObject* parent = nullptr);
  ~LinkSafetyService() override;

  // Hands the client to the authentication service (AuthService.bindHttpClient), which keeps its
  // base URL, bearer token and locale header current.
  LinkSafetyService* bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* client() const { return client_; }

  // Never fails. A blank link is clean without asking; a remembered verdict is given (and becomes
  // the most recent); otherwise the service is asked. A reply of another shape is clean, a 401 is
  // clean, any other failure gives the network-failure verdict; none of these is remembered.
  Task<LinkSafetyVerdict> check(QString link);

  // Stores a verdict as the most recent one, first dropping the least recently used when 512 are
  // held already.
  void rememberVerdict(const QString& link, const LinkSafetyVerdict& verdict);
  // A remembered verdict, without touching the order.
  std::optional<LinkSafetyVerdict> cachedVerdict(const QString& link) const;
  // The remembered links, least recently used first.
  QStringList cachedLinks() const;

private:
  using Entry = std::pair<QString, LinkSafetyVerdict>;

  http::HttpClient* client_;
  std::list<Entry> order_; // least recently used first
  QHash<QString, std::list<Entry>::iterator> index_;
};

} // namespace yorb::core
