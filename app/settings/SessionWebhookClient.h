#pragma once

// Incoming webhooks: the record the service returns, the requests of a chat's webhooks dialog and
// of the integrations page, and the posting instructions shown for a webhook URL. Every reply is
// the {code, msg, data} envelope, and only an integer `code` 0 succeeds.

#include "core/async/Task.h"
#include "core/http/HttpTypes.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::settings {

struct SessionWebhook {
  QString id;
  QString url;
  QString status = QStringLiteral("active");
  QDateTime createdAt; // local
  std::optional<QDateTime> expiresAt;
  std::optional<QDateTime> lastUsedAt;

  bool isExpired() const { return status == QLatin1String("expired"); }
  static SessionWebhook fromJson(const http::Json& value);
};

struct WebhookIntegration {
  QString id;
  QString sessionId;
  QString sessionTitle;
  qint64 sessionType = 1;
  QString url;
  std::optional<QDateTime> createdAt;

  bool isGroup() const { return sessionType == 2; }
  QString shownTitle() const { return sessionTitle.isEmpty() ? sessionId : sessionTitle; }
};

// One request's outcome: ok with the data, or the text to toast (empty for a blank `msg`).
template <class T> struct WebhookReply {
  bool ok = false;
  T value{};
  QString error;
};

class SessionWebhookClient : public QObject {
  Q_OBJECT
public:
  // The client has no time-outs of its own.
  explicit SessionWebhookClient(QObject* parent = nullptr);
  SessionWebhookClient* bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* client() const { return client_; }

  core::Task<WebhookReply<QList<SessionWebhook>>> listSessionWebhooks(QString sessionId);
  // An expiry is sent only when given (the caller leaves it out for a permanent webhook).
  core::Task<WebhookReply<bool>> createSessionWebhook(QString sessionId,
                                                      std::optional<QDateTime> expiry);
  core::Task<WebhookReply<bool>> deleteWebhook(QString id, QString failureKey);
  core::Task<WebhookReply<QList<WebhookIntegration>>> listWebhookIntegrations();

  // The create body: `session_id`, and `expires_at` as UTC ISO 8601 with milliseconds and "Z"
  // when an expiry is given.
  static http::JsonBody createBody(const QString& sessionId,
                                   const std::optional<QDateTime>& expiry);
  // The session's webhooks from a `data` value; false when `data` is present but not an object.
  static std::optional<QList<SessionWebhook>> webhooksFromData(const http::Json& data);
  // The entries from a `data` value; none when `session_type` of one is present but no integer.
  static std::optional<QList<WebhookIntegration>> integrationsFromData(const http::Json& data);

private:
  core::Task<http::HttpResult> send(QByteArray method, QString path, http::HttpBody body = {},
                                    QList<QPair<QString, QString>> query = {});

  http::HttpClient* client_;
};

// "yyyy-MM-dd HH:mm" local.
QString webhookDateText(const QDateTime& time);
// The posting instructions of a webhook URL: intro, steps, the URL, a curl command and the JSON.
QString webhookHelpText(const QString& url);

} // namespace yorb::settings
