/*
 * Turns the byte stream of loopback sockets into requests and sends back what the handler
 * scripted. Bytes gather per socket in buffers_ until a head and its declared body are whole; then
 * the request is logged, the handler runs, received() is emitted and the reply is put on a timer.
 * Reading and writing both hang on the event loop, so a test has to keep it running to get an
 * answer.
 */
#include "ScriptedHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace yorb::test {

ScriptedHttpServer::ScriptedHttpServer(Handler handler) : handler_(std::move(handler)) {
  // Port 0 lets the system pick a free port, which port() and baseUrl() then report.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      socket->setParent(this);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // The key is a bare pointer: left behind, these bytes could be taken for those of a later
        // socket at the same address.
        buffers_.remove(socket);
        socket->deleteLater();
      });
    }
  });
}

QString ScriptedHttpServer::baseUrl(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void ScriptedHttpServer::onReadable(QTcpSocket* socket) {
  QByteArray& buffer = buffers_[socket];
  buffer += socket->readAll();
  // One read may bring several requests or only part of one, so this loops until no whole request
  // is left.
  for (;;) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    ReceivedRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                               lines[i].mid(colon + 1).trimmed());
    }
    // Without the header the value is empty and converts to 0, so the request has no body.
    const qsizetype length = request.header("content-length").toLongLong();
    // With the blank line at 100 and a length of 20, this waits for 124 bytes. The buffer stays
    // untouched, so the head is parsed again on the next read.
    if (buffer.size() < end + 4 + length) return;
    request.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    requests_.append(request);
    const ScriptedReply reply = handler_ ? handler_(request) : ScriptedReply();
    Q_EMIT received();
    if (reply.stall) continue;
    QPointer<QTcpSocket> target(socket);
    QTimer::singleShot(reply.delayMs, this, [this, target, reply] {
      if (target) answer(target, reply);
    });
  }
}

void ScriptedHttpServer::answer(QTcpSocket* socket, const ScriptedReply& reply) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
  head += "Content-Type: " + reply.contentType + "\r\n";
  for (const auto& [name, value] : reply.headers)
    head += name + ": " + value + "\r\n";
  if (reply.streamed)
    head += "Connection: close\r\n\r\n";
  else
    head += "Content-Length: " + QByteArray::number(reply.body.size()) +
            "\r\nConnection: keep-alive\r\n\r\n";
  socket->write(head);
  const int chunks = qMax(1, reply.chunks);
  // Rounded up so that the pieces cover the body: 10 bytes in 3 chunks go as 4, 4 and 2. Past the
  // end mid() gives an empty piece, and the last one still closes a streamed reply.
  const qsizetype step = (reply.body.size() + chunks - 1) / chunks;
  QPointer<QTcpSocket> target(socket);
  for (int i = 0; i < chunks; ++i) {
    const QByteArray piece = reply.body.mid(i * step, step);
    const bool last = i == chunks - 1;
    QTimer::singleShot(i * reply.chunkGapMs, this,
                       [target, piece, last, streamed = reply.streamed] {
                         if (!target) return;
                         target->write(piece);
                         if (last && streamed) target->disconnectFromHost();
                       });
  }
}

} // namespace yorb::test
