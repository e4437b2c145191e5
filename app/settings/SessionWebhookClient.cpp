/*
 * Lists, creates and deletes session webhooks over the REST API and builds their help text. Each
 * call goes through send(), then readEnvelope() decides between success and an error text, and the
 * list calls turn the envelope's data into typed entries. Failures come back in the reply with
 * translated or server-given text, so callers check ok before they use the value.
 */
#include "settings/SessionWebhookClient.h"

#include "core/http/AppRegion.h"
#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"

namespace yorb::settings {

namespace {

using http::Json;
using json::field;

// Missing, blank and unreadable times all become no value, which leaves the fallback to the
// caller.
std::optional<QDateTime> readTime(const Json& value) {
  const QString text = json::trimmedOrEmpty(value);
  if (text.isEmpty()) return std::nullopt;
  // The format with milliseconds is tried first and the plain ISO form second, so both spellings
  // are accepted.
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time.toLocalTime();
}

// The envelope's verdict: none for success, else the failure text (`msg` when the reply has one
// that is not null, the key's text when it has none or a blank one, the key's text for an
// exception).
struct Verdict {
  bool ok = false;
  QString error;
  // Points into the response that was read, so the HttpResult must outlive the verdict. It is set
  // only when ok is true.
  const Json* data = nullptr;
};

Verdict readEnvelope(const http::HttpResult& result, const QString& failureKey) {
  Verdict verdict;
  const QString fallback = i18n::tr(failureKey);
  // The fallback is stored up front, so every early return below already carries an error text.
  verdict.error = fallback;
  if (!result.ok()) return verdict;
  const Json& body = result.response().data;
  if (!body.is_null() && !body.is_object()) return verdict;
  const Json& code = field(body, "code");
  if (code.is_null()) return verdict; // an absent code is a failure
  if (!code.is_number_integer() && !code.is_number_unsigned()) return verdict;
  // Only the integer 0 is success. Code 7 with the message " Limit reached " fails with "Limit
  // reached", a blank message leaves the fallback, and a code sent as the string "0" has already
  // failed above.
  if (code.get<qint64>() != 0) {
    const Json& msg = field(body, "msg");
    if (!msg.is_null()) {
      const QString text = json::textForm(msg).trimmed();
      if (!text.isEmpty()) verdict.error = text;
    }
    return verdict;
  }
  verdict.ok = true;
  verdict.error.clear();
  verdict.data = &field(body, "data");
  return verdict;
}

} // namespace

SessionWebhook SessionWebhook::fromJson(const Json& value) {
  SessionWebhook hook;
  hook.id = json::textForm(field(value, "id"));
  hook.url = json::textForm(field(value, "url"));
  const Json& status = field(value, "status");
  // An absent status leaves the member's initial value in place.
  if (!status.is_null()) hook.status = json::textForm(status);
  // A webhook without a readable creation time is shown as created now, whereas a missing expiry
  // or last use stays empty.
  hook.createdAt = readTime(field(value, "created_at")).value_or(QDateTime::currentDateTime());
  hook.expiresAt = readTime(field(value, "expires_at"));
  hook.lastUsedAt = readTime(field(value, "last_used_at"));
  return hook;
}

QString webhookDateText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The trimmed URL appears twice, on its own and inside the curl command. The JSON sample repeats
// the body of that command, so a change to the fields has to be made in both places.
QString webhookHelpText(const QString& url) {
  const QString u = url.trimmed();
  return i18n::tr(u"chat_webhook_help_intro") + QStringLiteral("\n\n1. ") +
         i18n::tr(u"chat_webhook_help_step1") + QStringLiteral("\n2. ") +
         i18n::tr(u"chat_webhook_help_step2") + QStringLiteral("\n3. ") +
         i18n::tr(u"chat_webhook_help_step3") + QStringLiteral("\n\nURL:\n") + u +
         QStringLiteral("\n\ncurl:\ncurl -X POST '") + u +
         QStringLiteral("' \\\n  -H 'Content-Type: application/json' \\\n  -d '{\n"
                        "    \"content\": \"hello from webhook\",\n"
                        "    \"msg_type\": \"text\",\n"
                        "    \"client_msg_id\": \"ext-001\"\n"
                        "  }'\n\nJSON:\n{\n"
                        "  \"content\": \"hello from webhook\",\n"
                        "  \"msg_type\": \"text\",\n"
                        "  \"client_msg_id\": \"ext-001\"\n}\n");
}

// The HTTP client is a child of this object and is deleted with it.
SessionWebhookClient::SessionWebhookClient(QObject* parent)
    : QObject(parent),
      client_(new http::HttpClient(http::HttpClientOptions::at(http::defaultApiBaseUrl()), this)) {}

SessionWebhookClient*
SessionWebhookClient::bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  // An empty function is accepted and leaves the client unbound. Returning this object lets the
  // call be chained to the construction.
  if (bindHttpClient) bindHttpClient(client_);
  return this;
}

// Not a coroutine itself: it fills the options and hands back the client's own task.
core::Task<http::HttpResult> SessionWebhookClient::send(QByteArray method, QString path,
                                                        http::HttpBody body,
                                                        QList<QPair<QString, QString>> query) {
  http::HttpRequestOptions options;
  options.method = std::move(method);
  options.path = std::move(path);
  options.body = std::move(body);
  options.query = std::move(query);
  return client_->request(std::move(options));
}

http::JsonBody SessionWebhookClient::createBody(const QString& sessionId,
                                                const std::optional<QDateTime>& expiry) {
  http::JsonBody body;
  body["session_id"] = sessionId.toStdString();
  // An absent or invalid expiry leaves the key out entirely instead of sending null. A valid one
  // is converted to UTC to match the literal Z at the end: 14:30 at UTC+2 is sent as
  // 12:30:00.000Z.
  if (expiry && expiry->isValid())
    body["expires_at"] =
        expiry->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
  return body;
}

// No value means that the data has the wrong shape, which the caller reports as a failed load.
// Null data, or an object without an "items" array, is an empty list, and items that are not
// objects are skipped.
std::optional<QList<SessionWebhook>> SessionWebhookClient::webhooksFromData(const Json& data) {
  QList<SessionWebhook> out;
  if (data.is_null()) return out;
  if (!data.is_object()) return std::nullopt;
  const Json& items = field(data, "items");
  if (!items.is_array()) return out;
  for (const Json& item : items)
    if (item.is_object()) out.push_back(SessionWebhook::fromJson(item));
  return out;
}

std::optional<QList<WebhookIntegration>>
SessionWebhookClient::integrationsFromData(const Json& data) {
  // Here a missing or unsuitable "items" gives an empty list rather than a failure.
  QList<WebhookIntegration> out;
  const Json& items = field(data, "items");
  if (!items.is_array()) return out;
  for (const Json& item : items) {
    if (!item.is_object()) continue;
    WebhookIntegration entry;
    entry.id = json::trimmedOrEmpty(field(item, "id"));
    entry.sessionId = json::trimmedOrEmpty(field(item, "session_id"));
    entry.sessionTitle = json::trimmedOrEmpty(field(item, "session_title"));
    entry.url = json::trimmedOrEmpty(field(item, "url"));
    const Json& type = field(item, "session_type");
    if (!type.is_null()) {
      // One session type that is present but not an integer rejects the whole list, including the
      // entries already read. A null or absent type only leaves the member as it was.
      if (!type.is_number_integer() && !type.is_number_unsigned()) return std::nullopt;
      entry.sessionType = type.get<qint64>();
    }
    entry.createdAt = readTime(field(item, "created_at"));
    out.push_back(std::move(entry));
  }
  return out;
}

core::Task<WebhookReply<QList<SessionWebhook>>>
SessionWebhookClient::listSessionWebhooks(QString sessionId) {
  core::Task<http::HttpResult> sending =
      send("GET", QStringLiteral("/api/sessions/") + http::pathSegment(sessionId) +
                      QStringLiteral("/webhooks"));
  const http::HttpResult result = co_await sending;
  const Verdict verdict = readEnvelope(result, QStringLiteral("chat_webhook_load_failed"));
  WebhookReply<QList<SessionWebhook>> reply;
  // The data pointer is null on failure, so this return must come before it is dereferenced below.
  if (!verdict.ok) {
    reply.error = verdict.error;
    co_return reply;
  }
  std::optional<QList<SessionWebhook>> hooks = webhooksFromData(*verdict.data);
  // The envelope was a success but its data was not usable, so the same load error is shown as for
  // a failed request.
  if (!hooks) {
    reply.error = i18n::tr(u"chat_webhook_load_failed");
    co_return reply;
  }
  reply.ok = true;
  reply.value = std::move(*hooks);
  co_return reply;
}

core::Task<WebhookReply<bool>>
SessionWebhookClient::createSessionWebhook(QString sessionId, std::optional<QDateTime> expiry) {
  core::Task<http::HttpResult> sending =
      send("POST", QStringLiteral("/api/webhooks"), createBody(sessionId, expiry));
  const http::HttpResult result = co_await sending;
  const Verdict verdict = readEnvelope(result, QStringLiteral("chat_webhook_create_failed"));
  // The value merely repeats ok, and the reply's data is not read. To show the new webhook, a
  // caller has to list again.
  co_return WebhookReply<bool>{verdict.ok, verdict.ok, verdict.error};
}

// The caller supplies the key of the fallback text, so different pages can word the same failed
// deletion in their own way.
core::Task<WebhookReply<bool>> SessionWebhookClient::deleteWebhook(QString id, QString failureKey) {
  core::Task<http::HttpResult> sending =
      send("DELETE", QStringLiteral("/api/webhooks/") + http::pathSegment(id));
  const http::HttpResult result = co_await sending;
  const Verdict verdict = readEnvelope(result, failureKey);
  co_return WebhookReply<bool>{verdict.ok, verdict.ok, verdict.error};
}

core::Task<WebhookReply<QList<WebhookIntegration>>>
SessionWebhookClient::listWebhookIntegrations() {
  // One page is requested, starting at offset 0; entries beyond the first 200 are not asked for.
  QList<QPair<QString, QString>> query{{QStringLiteral("limit"), QStringLiteral("200")},
                                       {QStringLiteral("offset"), QStringLiteral("0")}};
  core::Task<http::HttpResult> sending =
      send("GET", QStringLiteral("/api/webhooks"), {}, std::move(query));
  const http::HttpResult result = co_await sending;
  const Verdict verdict = readEnvelope(result, QStringLiteral("settings_webhook_load_failed"));
  WebhookReply<QList<WebhookIntegration>> reply;
  if (!verdict.ok) {
    reply.error = verdict.error;
    co_return reply;
  }
  // result is still alive here, which the data pointer in the verdict depends on.
  std::optional<QList<WebhookIntegration>> entries = integrationsFromData(*verdict.data);
  if (!entries) {
    reply.error = i18n::tr(u"settings_webhook_load_failed");
    co_return reply;
  }
  reply.ok = true;
  reply.value = std::move(*entries);
  co_return reply;
}

} // namespace yorb::settings
