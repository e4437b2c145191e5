#pragma once

// The local tailnet media proxy. The media player does not trust the tailnet's own certificate
// authority, so an https media URL of a tailnet host is handed to it as a loopback URL of this
// proxy ("/u?t=<the URL in URL-safe Base64>&k=<this process's access key>"), and the proxy
// fetches the media with a client that does trust that authority and streams it through.
//
// Only GET and HEAD are served (Range passes through), only with the process's key and only for
// requests addressed to the proxy's own address and port, so no other program or web page can
// use it to reach the user's tailnet hosts. The server starts on first use, starts again (on the
// same port when it is free) after it closed, and is checked when the application becomes active
// again: a dead server is replaced before the next URL is handed out.

#include "chat/composer/MediaProxyHttpServer.h"
#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace yorb::chat {

class LocalTailnetMediaProxy : public QObject {
  Q_OBJECT
public:
  // The process-wide proxy, made on first use and never replaced.
  static LocalTailnetMediaProxy& instance();
  explicit LocalTailnetMediaProxy(QObject* parent = nullptr);
  ~LocalTailnetMediaProxy() override;

  // "http://127.0.0.1:<port>" of the running server, started when needed; waits for a running
  // check after a resume first.
  core::Task<core::Outcome<QUrl>> baseUri();
  // The URL unchanged when it is not a tailnet https URL, else its proxy URL.
  core::Task<core::Outcome<QUrl>> proxiedUri(QUrl url);
  // The running server, the start in progress, or a new start.
  core::Task<core::Outcome<MediaProxyHttpServer*>> ensureStarted();
  // When the server no longer answers a loopback connection within 2 s, forgets it (keeping its
  // port for the next start) and closes it. Never fails.
  core::Task<void> recheckAfterResume();
  void applicationStateChanged(Qt::ApplicationState state);

  MediaProxyHttpServer* server() const { return server_; }
  bool isRecheckPending() const {
    return pendingRecheck_.isValid() && !pendingRecheck_.isFinished();
  }
  int startCount() const { return starts_; }
  const QByteArray& accessKey() const { return accessKey_; }

  // The request headers that go upstream and the upstream headers that come back: every header
  // but the hop-by-hop ones (and, going up, Host and Content-Length).
  static HeaderList filterRequestHeaders(const HeaderList& headers);
  static HeaderList filterResponseHeaders(const HeaderList& headers);

  static constexpr int kRecheckTimeoutMs = 2000;

private:
  core::Task<core::Outcome<MediaProxyHttpServer*>> start();
  core::Task<void> recheckThenClear();
  void handle(ProxyExchange* exchange);
  void serverClosed(MediaProxyHttpServer* server);
  void forget(MediaProxyHttpServer* server);
  QNetworkAccessManager* upstreamClient();

  QPointer<MediaProxyHttpServer> server_;
  core::Task<core::Outcome<MediaProxyHttpServer*>> pendingStart_;
  core::Task<void> pendingRecheck_;
  std::optional<quint16> lastPort_;
  bool observerRegistered_ = false;
  QNetworkAccessManager* upstream_ = nullptr;
  QByteArray accessKey_;
  int starts_ = 0;
};

// The URL a player is given for `url`: its proxy URL for a tailnet https URL, else `url` itself.
core::Task<core::Outcome<QUrl>> proxiedMediaUri(QUrl url);

} // namespace yorb::chat
