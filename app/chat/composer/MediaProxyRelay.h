#pragma once

// One proxied media request: opens the same GET or HEAD on the upstream client, follows
// redirects while every hop is a tailnet https URL, and streams the upstream status, the
// headers that may pass and the body back to the player, reading from upstream only as fast as
// the player takes it. Any failure before the head is sent answers 502; a failure after it ends
// the player's connection, so a cut-off body is never taken for a complete one.

#include "chat/composer/MediaProxyHttpServer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace yorb::chat {

class MediaProxyRelay : public QObject {
  Q_OBJECT
public:
  // Starts at once; lives as a child of the exchange and ends with it.
  MediaProxyRelay(ProxyExchange* exchange, QNetworkAccessManager* upstream, const QUrl& target,
                  HeaderList requestHeaders);
  ~MediaProxyRelay() override;

  static constexpr int kConnectTimeoutMs = 10000;
  static constexpr int kIdleConnectionSeconds = 30;
  static constexpr int kMaxRedirects = 10;
  static constexpr qint64 kReadChunk = 256 * 1024;

private:
  void send(const QUrl& url);
  void releaseReply();
  void onHead();
  void pump();
  void onFinished();
  void fail(const QString& error);

  QPointer<ProxyExchange> exchange_;
  QNetworkAccessManager* upstream_;
  HeaderList headers_;
  QByteArray method_;
  QPointer<QNetworkReply> reply_;
  QUrl url_;
  QTimer connectTimer_;
  int redirects_ = 0;
  bool headDone_ = false;
  bool finished_ = false;
};

} // namespace yorb::chat
