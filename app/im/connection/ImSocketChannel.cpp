/*
 * Adapts a QWebSocket to the channel interface by forwarding its signals and turning failed writes
 * into a reason text. Opening and closing only start the work; their outcome arrives later through
 * the signals.
 */
#include "im/connection/ImSocketChannel.h"

#include <QWebSocket>

namespace yorb::im {

namespace {

class WebSocketChannel final : public ImSocketChannel {
public:
  WebSocketChannel() {
    connect(&socket_, &QWebSocket::connected, this, &ImSocketChannel::ready);
    connect(&socket_, &QWebSocket::textMessageReceived, this, &ImSocketChannel::textReceived);
    connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { Q_EMIT failed(socket_.errorString()); });
    connect(&socket_, &QWebSocket::disconnected, this, &ImSocketChannel::ended);
  }
  ~WebSocketChannel() override {
    // Nobody listens any more; closing must not call back into a half-destroyed object.
    socket_.disconnect(this);
    socket_.abort();
  }

  void open(const QUrl& url) override { socket_.open(url); }

  bool write(const QString& text, QString* error) override {
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      if (error) *error = QStringLiteral("socket is not open");
      return false;
    }
    const qint64 sent = socket_.sendTextMessage(text);
    // Zero bytes sent is a failure only when there was text to send; an empty message may report
    // 0.
    if (sent < 0 || (sent == 0 && !text.isEmpty())) {
      if (error) *error = socket_.errorString();
      return false;
    }
    return true;
  }

  // Reports success without waiting for the peer, and the error argument stays unset; the end of
  // the connection shows as ended().
  bool close(QString*) override {
    socket_.close();
    return true;
  }

private:
  QWebSocket socket_;
};

} // namespace

// The pointer's deleter uses deleteLater, so the socket is aborted when the event loop destroys
// the channel, not when the pointer is reset.
ImChannelPtr makeWebSocketChannel() {
  return ImChannelPtr(new WebSocketChannel);
}

} // namespace yorb::im
