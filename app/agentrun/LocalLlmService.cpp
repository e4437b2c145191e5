/*
 * Posts one chat completion per call and keeps the cancel token of each session's current request
 * in running_. start() cancels the session's earlier request, then streamCompletion() stores the
 * new token, sends the request and leaves the reply to a LocalLlmRead until that emits ended().
 * cancel() and cancelAll() act through the tokens alone; the entry leaves running_ when the
 * request's coroutine gets to its end.
 */
#include "agentrun/LocalLlmService.h"

#include "agentrun/LocalLlmRead.h"
#include "core/async/Awaiters.h"
#include "core/log/Log.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkRequest>

namespace yorb::agentrun {

using json::Json;

// For an error status the server's own words win: {"error":{"message":"no such model"}} gives "no
// such model" and {"error":"busy"} gives "busy". A body that is too deeply nested, is not a JSON
// object or has no "error" falls back to a text like "HTTP 503: Service Unavailable".
QString describeLocalLlmError(const LocalLlmError& error) {
  switch (error.kind) {
  case LocalLlmError::Kind::connectTimeout:
    return QStringLiteral("connection timeout");
  case LocalLlmError::Kind::connection:
    return QStringLiteral("connection error: ") + error.message;
  case LocalLlmError::Kind::other:
    return error.message.isEmpty() ? QStringLiteral("request failed") : error.message;
  case LocalLlmError::Kind::response:
    break;
  }
  const std::string_view raw(error.body.constData(), std::size_t(error.body.size()));
  if (json::jsonNestingWithin(raw)) {
    // With exceptions turned off, malformed JSON gives a discarded value, which is_object() below
    // rejects.
    const Json body = Json::parse(raw, nullptr, false);
    const Json& inner = json::field(body, "error");
    if (body.is_object() && !inner.is_null()) {
      const Json& message = json::field(inner, "message");
      return json::textForm(inner.is_object() && !message.is_null() ? message : inner);
    }
  }
  return QStringLiteral("HTTP ") + QString::number(error.status) + QStringLiteral(": ") +
         error.reason;
}

LocalLlmService::LocalLlmService(core::TimerSource& timers, QObject* parent)
    : QObject(parent), timers_(timers) {
  // The server is on this machine: a system proxy must not carry the conversation elsewhere.
  network_.setProxy(QNetworkProxy::NoProxy);
}

LocalLlmService::~LocalLlmService() = default;

LocalLlmService& LocalLlmService::instance() {
  // Allocated once and not deleted, so its destructor does not run at process exit.
  static LocalLlmService* service = new LocalLlmService();
  return *service;
}

core::Task<void> LocalLlmService::start(QString endpoint, Json messages, QString modelName,
                                        TextCallback onDelta, TextCallback onError,
                                        TextCallback onDone, QString sessionId) {
  // Must come before the new token is inserted: the insert replaces the session's entry, and the
  // earlier request could then no longer be reached.
  cancel(sessionId, QStringLiteral("user_cancelled"));
  auto run = streamCompletion(std::move(endpoint), std::move(messages), std::move(modelName),
                              std::move(onDelta), std::move(onError), std::move(onDone),
                              std::move(sessionId));
  co_await std::move(run);
}

void LocalLlmService::cancel(const QString& sessionId, const QString& reason) {
  const auto it = running_.constFind(sessionId);
  if (it == running_.constEnd()) return;
  // A copy, because cancelling can end the request and remove the entry that the iterator points
  // to.
  http::CancelToken token = *it;
  token.cancel(reason);
}

void LocalLlmService::cancelAll(const QString& reason) {
  // Works on a snapshot for the same reason: running_ may change while the tokens are cancelled.
  const QList<http::CancelToken> tokens = running_.values();
  for (http::CancelToken token : tokens)
    token.cancel(reason);
}

// The parameters are taken by value so that the coroutine's frame owns them across its
// suspensions.
core::Task<void> LocalLlmService::streamCompletion(QString endpoint, Json messages,
                                                   QString modelName, TextCallback onDelta,
                                                   TextCallback onError, TextCallback onDone,
                                                   QString sessionId) {
  co_await core::bindTo(this);
  const http::CancelToken token = http::CancelToken::create();
  running_.insert(sessionId, token);

  QNetworkRequest request{QUrl(completionsUrl(endpoint))};
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("Accept", "text/event-stream");
  // A redirect may not lead the conversation away from the server it was meant for.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::SameOriginRedirectPolicy);
  // The pairs form one JSON object. "stream" asks for events as they are produced instead of a
  // single body at the end.
  const Json body{
      {"model", modelName.toStdString()}, {"messages", std::move(messages)}, {"stream", true}};
  QNetworkReply* reply = network_.post(request, QByteArray::fromStdString(body.dump()));
  LocalLlmRead::Callbacks callbacks{std::move(onDelta), std::move(onError), std::move(onDone)};
  auto* read = new LocalLlmRead(reply, token, timers_, std::move(callbacks), sessionId, this);
  // A signal emitted before the wait begins would be missed and the coroutine would not resume,
  // hence the check.
  if (!read->hasEnded()) co_await core::awaitSignal(read, &LocalLlmRead::ended);
  // Deleted later because the read may still be inside end(), which emitted the signal.
  read->deleteLater();
  // Only this request's own handle: a newer request of the session has replaced it already.
  const auto it = running_.constFind(sessionId);
  if (it != running_.constEnd() && it->state() == token.state()) running_.remove(sessionId);
}

// An endpoint that already ends in "/v1" gets "/v1" twice.
QString LocalLlmService::completionsUrl(const QString& endpoint) {
  QString base = endpoint.trimmed();
  if (base.endsWith(u'/')) base.chop(1);
  return base + QStringLiteral("/v1/chat/completions");
}

bool LocalLlmService::isLoopbackEndpoint(const QString& endpoint) {
  // Without a scheme, "localhost:8080" parses as scheme "localhost" and is refused below.
  const QUrl url(endpoint.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return false;
  const QString host = url.host();
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  // Reads address literals and looks up no names, so another host name that resolves to this
  // machine gives false.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

} // namespace yorb::agentrun
