/*
 * Copies one upstream reply into a player's exchange, driven by the signals of both. send() opens
 * a request, and onHead() either starts over at the redirect target or sends the head. From then
 * on pump() moves the body, called when upstream has data, when the player's connection drains and
 * when the reply ends. Redirect, failure, completion and a departed player all go through
 * releaseReply(), after which the old reply's signals no longer reach this object.
 */
#include "chat/composer/MediaProxyRelay.h"

#include "chat/composer/LocalTailnetMediaProxy.h"
#include "core/http/HttpReplyWatch.h"
#include "core/log/Log.h"
#include "core/net/TailnetHttpOverrides.h"
#include "media/MediaUrls.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace yorb::chat {

namespace {

// Other 3xx statuses, such as 304, are answers for the player and are relayed as they are.
bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

MediaProxyRelay::MediaProxyRelay(ProxyExchange* exchange, QNetworkAccessManager* upstream,
                                 const QUrl& target, HeaderList requestHeaders)
    : QObject(exchange), exchange_(exchange), upstream_(upstream),
      headers_(std::move(requestHeaders)), method_(exchange->request().method) {
  connectTimer_.setSingleShot(true);
  connect(&connectTimer_, &QTimer::timeout, this, [this] {
    fail(QStringLiteral("The connection took longer than %1 ms.").arg(kConnectTimeoutMs));
  });
  connect(exchange, &ProxyExchange::drained, this, [this] { pump(); });
  connect(exchange, &ProxyExchange::aborted, this, [this] { releaseReply(); });
  send(target);
}

MediaProxyRelay::~MediaProxyRelay() {
  releaseReply();
}

void MediaProxyRelay::releaseReply() {
  connectTimer_.stop();
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  // Cleared and disconnected before abort(), which emits finished at once; onFinished() would
  // otherwise take the deliberate stop for an upstream failure.
  reply_ = nullptr;
  reply->disconnect(this);
  if (!reply->isFinished()) reply->abort();
  reply->deleteLater();
}

void MediaProxyRelay::send(const QUrl& url) {
  url_ = url;
  QNetworkRequest request(url);
  // Several values of one name travel as one list, as HTTP allows.
  for (const auto& [name, value] : headers_) {
    // Two Accept headers "a" and "b" become "a, b"; setRawHeader() alone would keep only the last.
    const QByteArray before = request.rawHeader(name);
    request.setRawHeader(name, before.isEmpty() ? value : before + ", " + value);
  }
  // Without a wish of the player's, the body comes as stored, so its length and ranges hold.
  if (!request.hasRawHeader("Accept-Encoding")) request.setRawHeader("Accept-Encoding", "identity");
  // Qt must not follow redirects itself, or onHead() could not check each hop.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                       kIdleConnectionSeconds);
  // No limit on the transfer: a player that pauses also stops the reading here, and that is no
  // error.
  request.setTransferTimeout(0);
  core::TailnetHttpOverrides::configureRequest(request);

  QNetworkReply* reply = method_ == "HEAD" ? upstream_->head(request) : upstream_->get(request);
  reply_ = reply;
  // Qt stops reading from the network at 512 KiB, so a slow player slows upstream instead of
  // filling memory.
  reply->setReadBufferSize(2 * kReadChunk);
  // The limit covers connecting and the TLS handshake; once encrypted, waiting for the answer is
  // not timed.
  connect(reply, &QNetworkReply::socketStartedConnecting, this,
          [this] { connectTimer_.start(kConnectTimeoutMs); });
  connect(reply, &QNetworkReply::encrypted, this, [this] { connectTimer_.stop(); });
  connect(reply, &QNetworkReply::metaDataChanged, this, [this] { onHead(); });
  connect(reply, &QIODevice::readyRead, this, [this] { pump(); });
  connect(reply, &QNetworkReply::finished, this, [this] { onFinished(); });
}

void MediaProxyRelay::onHead() {
  connectTimer_.stop();
  if (headDone_ || !reply_ || !exchange_) return;
  const QVariant statusAttribute = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!statusAttribute.isValid()) return;
  const int status = statusAttribute.toInt();
  const QByteArray location = reply_->rawHeader("Location");
  // A redirect without a Location cannot be followed and is passed on like any other answer.
  if (isRedirect(status) && !location.isEmpty()) {
    const QUrl next = url_.resolved(QUrl::fromEncoded(location));
    // Every hop must itself be a tailnet https URL: the proxy reaches nothing else.
    if (!isTailnetHttpsUrl(next)) {
      fail(QStringLiteral("redirect to a URL outside the tailnet"));
      return;
    }
    // Ten redirects are followed; the eleventh makes the count 11 and fails.
    if (++redirects_ > kMaxRedirects) {
      fail(QStringLiteral("stopped after %1 redirects").arg(kMaxRedirects));
      return;
    }
    // Must come before send(), which overwrites reply_.
    releaseReply();
    send(next);
    return;
  }
  headDone_ = true;
  HeaderList headers;
  for (const auto& [name, value] : reply_->rawHeaderPairs()) {
    // Qt joins repeated headers with line breaks; each goes back on a line of its own.
    for (const QByteArray& one : value.split('\n'))
      headers.append({name, one.trimmed()});
  }
  QByteArray reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
  if (reason.isEmpty()) reason = httpReasonPhrase(status); // HTTP/2 has none
  exchange_->sendHead(status, reason, LocalTailnetMediaProxy::filterResponseHeaders(headers));
}

void MediaProxyRelay::pump() {
  if (!reply_ || !exchange_ || !headDone_) return;
  // Each pass adds at most 256 KiB: with 1000000 bytes pending, one more read is allowed and may
  // bring it to 1262144, then the loop waits for drained().
  while (exchange_ && exchange_->pendingBytes() < ProxyExchange::kHighWater &&
         reply_->bytesAvailable() > 0) {
    exchange_->writeBody(reply_->read(kReadChunk));
  }
  // The reply can end while the player still has much to take, so the answer is finished only once
  // the reply's buffer is empty; until then drained() brings control back here.
  if (finished_ && reply_ && reply_->bytesAvailable() == 0 && exchange_) {
    releaseReply();
    exchange_->finish();
  }
}

void MediaProxyRelay::onFinished() {
  connectTimer_.stop();
  if (!reply_ || !exchange_) return;
  const QNetworkReply::NetworkError error = reply_->error();
  const bool hasStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
  // A 404 or 416 is reported by Qt as an error but is a complete answer, so it goes to the player
  // with its status and body.
  if (error != QNetworkReply::NoError && !(hasStatus && http::isHttpStatusError(error))) {
    fail(reply_->errorString());
    return;
  }
  // The head may still be unhandled when the reply ends, and pump() writes nothing before it.
  if (!headDone_) onHead();
  if (!reply_ || !exchange_) return; // a redirect went on, or failed
  finished_ = true;
  pump();
}

void MediaProxyRelay::fail(const QString& error) {
  core::writeLog(QStringLiteral("LocalTailnetMediaProxy handle error: ") + error +
                 QStringLiteral("\n  at ") +
                 (headDone_ ? "streaming the body" : "the upstream request"));
  releaseReply();
  if (!exchange_) return;
  // A status can no longer be changed once the head is out, so only then is the connection cut.
  if (exchange_->headSent())
    exchange_->fail();
  else
    exchange_->respond(502);
}

} // namespace yorb::chat
