#include "chat/composer/LocalTailnetMediaProxy.h"

#include "chat/composer/MediaProxyRelay.h"
#include "core/async/Awaiters.h"
#include "core/async/TaskCombinators.h"
#include "core/log/Log.h"
#include "media/MediaUrls.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpSocket>

#include <array>

namespace yorb::chat {

namespace {

using ServerOutcome = core::Outcome<MediaProxyHttpServer*>;

// Names compared in lower case.
constexpr std::array<const char*, 10> kRequestHopHeaders = {
    "host",    "connection", "keep-alive", "proxy-connection", "transfer-encoding",
    "upgrade", "te",         "trailer",    "expect",           "content-length"};
constexpr std::array<const char*, 6> kResponseHopHeaders = {
    "connection", "keep-alive", "transfer-encoding", "upgrade", "te", "trailer"};

template <std::size_t N>
HeaderList filtered(const HeaderList& headers, const std::array<const char*, N>& dropped) {
  HeaderList out;
  for (const auto& header : headers) {
    const QByteArray name = header.first.toLower();
    bool drop = false;
    for (const char* d : dropped)
      drop = drop || name == d;
    if (!drop) out.append(header);
  }
  return out;
}

bool sameKey(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size() || a.isEmpty()) return false;
  char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= char(a[i] ^ b[i]);
  return diff == 0;
}

core::Task<ServerOutcome> readyServer(MediaProxyHttpServer* server) {
  co_return ServerOutcome::success(server);
}

// True once the socket has connected, false when it gave up (or went away).
core::Task<bool> connectionOpens(QTcpSocket* socket) {
  for (;;) {
    const auto state = co_await core::awaitSignal(socket, &QAbstractSocket::stateChanged);
    if (!state || *state == QAbstractSocket::UnconnectedState) co_return false;
    if (*state == QAbstractSocket::ConnectedState) co_return true;
  }
}

} // namespace

LocalTailnetMediaProxy& LocalTailnetMediaProxy::instance() {
  static LocalTailnetMediaProxy* proxy = new LocalTailnetMediaProxy; // lives for the process
  return *proxy;
}

LocalTailnetMediaProxy::LocalTailnetMediaProxy(QObject* parent) : QObject(parent) {
  std::array<quint32, 4> words;
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  accessKey_ = QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words).toHex();
}

LocalTailnetMediaProxy::~LocalTailnetMediaProxy() = default;

HeaderList LocalTailnetMediaProxy::filterRequestHeaders(const HeaderList& headers) {
  return filtered(headers, kRequestHopHeaders);
}

HeaderList LocalTailnetMediaProxy::filterResponseHeaders(const HeaderList& headers) {
  return filtered(headers, kResponseHopHeaders);
}

core::Task<ServerOutcome> LocalTailnetMediaProxy::ensureStarted() {
  if (server_) return readyServer(server_);
  if (pendingStart_.isValid() && !pendingStart_.isFinished()) return pendingStart_;
  pendingStart_ = start();
  return pendingStart_;
}

core::Task<ServerOutcome> LocalTailnetMediaProxy::start() {
  if (!observerRegistered_) {
    observerRegistered_ = true;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      connect(app, &QGuiApplication::applicationStateChanged, this,
              &LocalTailnetMediaProxy::applicationStateChanged);
    }
  }
  const quint16 port = lastPort_.value_or(0);
  lastPort_.reset();
  auto* server = new MediaProxyHttpServer(this);
  bool bound = server->listenLoopback(port);
  if (!bound && port != 0) bound = server->listenLoopback(0);
  if (!bound) {
    const QString error = server->errorString();
    delete server;
    pendingStart_ = {};
    co_return ServerOutcome::failure(error);
  }
  ++starts_;
  server_ = server;
  connect(server, &MediaProxyHttpServer::requestReceived, this, &LocalTailnetMediaProxy::handle);
  connect(server, &MediaProxyHttpServer::closed, this, [this, server] { serverClosed(server); });
  connect(server, &MediaProxyHttpServer::listenError, this, [](const QString& error) {
    core::writeLog(QStringLiteral("LocalTailnetMediaProxy listen error: ") + error);
  });
  co_return ServerOutcome::success(server);
}

void LocalTailnetMediaProxy::serverClosed(MediaProxyHttpServer* server) {
  core::writeLog(
      QStringLiteral("LocalTailnetMediaProxy server closed, will restart on next request"));
  forget(server);
}

void LocalTailnetMediaProxy::forget(MediaProxyHttpServer* server) {
  if (!server || server_ != server) return; // already replaced
  lastPort_ = server->boundPort();
  server_ = nullptr;
  pendingStart_ = {};
}

core::Task<core::Outcome<QUrl>> LocalTailnetMediaProxy::baseUri() {
  co_await core::bindTo(this);
  if (isRecheckPending()) {
    const core::Task<void> recheck = pendingRecheck_;
    co_await recheck;
  }
  core::Task<ServerOutcome> starting = ensureStarted();
  const ServerOutcome started = co_await starting;
  if (!started.ok()) co_return core::Outcome<QUrl>::fromError(started.error());
  MediaProxyHttpServer* server = started.value();
  QHostAddress address = server->serverAddress();
  if (address.isNull()) address = QHostAddress(QHostAddress::LocalHost);
  QUrl base;
  base.setScheme(QStringLiteral("http"));
  base.setHost(address.toString());
  base.setPort(server->boundPort());
  co_return core::Outcome<QUrl>::success(base);
}

core::Task<core::Outcome<QUrl>> LocalTailnetMediaProxy::proxiedUri(QUrl url) {
  if (!isTailnetHttpsUrl(url)) co_return core::Outcome<QUrl>::success(url);
  co_await core::bindTo(this);
  core::Task<core::Outcome<QUrl>> starting = baseUri();
  const core::Outcome<QUrl> base = co_await starting;
  if (!base.ok()) co_return base;
  QUrl proxied = base.value();
  proxied.setPath(QStringLiteral("/u"));
  const QByteArray target =
      url.toString(QUrl::FullyEncoded).toUtf8().toBase64(QByteArray::Base64UrlEncoding);
  proxied.setQuery(QStringLiteral("t=%1&k=%2")
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(target)),
                            QString::fromLatin1(accessKey_)),
                   QUrl::StrictMode);
  co_return core::Outcome<QUrl>::success(proxied);
}

void LocalTailnetMediaProxy::applicationStateChanged(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive || isRecheckPending()) return;
  pendingRecheck_ = recheckAfterResume();
}

core::Task<void> LocalTailnetMediaProxy::recheckAfterResume() {
  co_await core::bindTo(this);
  const QPointer<MediaProxyHttpServer> server = server_;
  if (!server) co_return;
  const quint16 port = server->boundPort();
  const QHostAddress address = server->serverAddress();
  bool alive = false;
  if (!address.isNull() && port != 0) {
    auto* socket = new QTcpSocket(this);
    core::Task<bool> opening = connectionOpens(socket);
    socket->connectToHost(address, port);
    core::Task<bool> limited = core::withTimeout(opening, kRecheckTimeoutMs, false);
    alive = co_await limited;
    socket->abort();
    socket->deleteLater();
  }
  if (alive) co_return;
  core::writeLog(QStringLiteral("LocalTailnetMediaProxy: server dead after resume, restarting"));
  forget(server);
  if (server) server->shutdown(true);
}

QNetworkAccessManager* LocalTailnetMediaProxy::upstreamClient() {
  if (!upstream_) upstream_ = new QNetworkAccessManager(this);
  return upstream_;
}

void LocalTailnetMediaProxy::handle(ProxyExchange* exchange) {
  const ProxyRequest& request = exchange->request();
  if (request.path != "/u") {
    exchange->respond(404);
    return;
  }
  const QByteArray key =
      request.query.queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded).toLatin1();
  if (request.header("Host").compare(request.localAuthority, Qt::CaseInsensitive) != 0 ||
      !sameKey(key, accessKey_)) {
    exchange->respond(403);
    return;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    exchange->respond(405, {{"Allow", "GET, HEAD"}});
    return;
  }
  const QString t = request.query.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded);
  if (t.isEmpty()) {
    exchange->respond(400);
    return;
  }
  const auto bytes = QByteArray::fromBase64Encoding(
      t.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = bytes ? QString(utf8(bytes.decoded)) : QString();
  const QUrl target(text, QUrl::StrictMode);
  if (!bytes || utf8.hasError() || text.isEmpty() || !target.isValid()) {
    exchange->respond(400);
    return;
  }
  if (!isTailnetHttpsUrl(target)) {
    exchange->respond(403);
    return;
  }
  new MediaProxyRelay(exchange, upstreamClient(), target, filterRequestHeaders(request.headers));
}

core::Task<core::Outcome<QUrl>> proxiedMediaUri(QUrl url) {
  return LocalTailnetMediaProxy::instance().proxiedUri(std::move(url));
}

} // namespace yorb::chat
