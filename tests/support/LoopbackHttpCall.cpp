/*
 * Sends one request over a blocking socket and collects the reply by hand. The read loop gathers
 * bytes until the announced body length is there, the connection ends or the deadline passes; then
 * status, raw body and JSON are cut from what arrived. Without a complete header the reply carries
 * an error and status 0.
 */
#include "LoopbackHttpCall.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

namespace yorb::test {

using Json = nlohmann::json;

LoopbackReply loopbackRequest(quint16 port, const QByteArray& method, const QString& path,
                              const Json& body, int timeoutMs) {
  LoopbackReply reply;
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(timeoutMs)) {
    reply.error = QStringLiteral("connect: ") + socket.errorString();
    return reply;
  }
  // A null body has to be caught here, since dump() would send the text "null".
  const QByteArray payload = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
  QByteArray head = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                    "Connection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(payload.size()) + "\r\n\r\n";
  socket.write(head + payload);

  QByteArray data;
  // Starts after connecting, so the connect and the reply each get up to timeoutMs.
  const QDeadlineTimer deadline =
      timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
  qsizetype headerEnd = -1;
  qsizetype contentLength = -1;
  while (!deadline.hasExpired()) {
    if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
      static const QRegularExpression lengthRe(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
      const auto m = lengthRe.match(QString::fromLatin1(data.left(headerEnd)));
      contentLength = m.hasMatch() ? m.captured(1).toLongLong() : -1;
    }
    // With the header ending at 100 and a length of 20, the reply is complete at 124 bytes.
    // Without a length, reading goes on until the connection ends or time runs out.
    if (headerEnd >= 0 && contentLength >= 0 && data.size() >= headerEnd + 4 + contentLength) break;
    if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) break;
    if (socket.bytesAvailable() == 0 &&
        !socket.waitForReadyRead(
            deadline.isForever() ? -1 : int(qMax<qint64>(1, deadline.remainingTime())))) {
      if (socket.state() != QAbstractSocket::ConnectedState) break;
      continue;
    }
    data += socket.readAll();
  }
  if (headerEnd < 0) {
    reply.error = QStringLiteral("no HTTP reply to %1 %2").arg(QString::fromLatin1(method), path);
    return reply;
  }
  static const QRegularExpression statusRe(QStringLiteral("^HTTP/1\\.[01] (\\d{3})"));
  // No match captures an empty string, which toInt turns into 0.
  reply.status = statusRe.match(QString::fromLatin1(data.left(16))).captured(1).toInt();
  reply.raw = data.mid(headerEnd + 4, contentLength >= 0 ? contentLength : -1);
  reply.body = Json::parse(reply.raw.toStdString(), nullptr, false);
  return reply;
}

} // namespace yorb::test
