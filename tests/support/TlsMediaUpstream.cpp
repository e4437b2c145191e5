/*
 * Serves files, redirects and 404 replies from memory over TLS on the loopback address, and
 * records each request it parses. accepted() takes a connection, readRequest() collects bytes
 * until the head is complete, answer() writes the reply's head and sets which bytes follow, and
 * writeMore() sends them as the socket drains. The progress of each socket lives in connections_
 * until it disconnects. A connection carries one request and is closed after the reply.
 */
#include "TlsMediaUpstream.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>

namespace yorb::test {

namespace {

constexpr qint64 kWriteChunk = 256 * 1024;
// More is queued only while less than this waits in the socket, so a large file is not buffered
// whole.
constexpr qint64 kHighWater = 1 << 20;

QByteArray reason(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 206:
    return "Partial Content";
  case 302:
    return "Found";
  case 404:
    return "Not Found";
  case 416:
    return "Range Not Satisfiable";
  default:
    return "Other";
  }
}

// "bytes=a-b" or "bytes=a-": the first and last byte, when it names a part of `size`.
bool parseRange(const QByteArray& header, qint64 size, qint64* first, qint64* last) {
  if (!header.startsWith("bytes=")) return false;
  const QList<QByteArray> ends = header.mid(6).split('-');
  // A list such as "bytes=0-1,5-9" gives three parts and is refused here. "bytes=-500" gives two,
  // but its empty first number fails the next check.
  if (ends.size() != 2) return false;
  bool ok = false;
  *first = ends[0].toLongLong(&ok);
  if (!ok) return false;
  *last = ends[1].isEmpty() ? size - 1 : ends[1].toLongLong(&ok);
  if (!ok) return false;
  *last = qMin(*last, size - 1);
  // With a size of 100, "bytes=90-200" is cut to 90 to 99, while "bytes=100-" is refused because
  // it starts past the end.
  return *first <= *last && *first < size;
}

} // namespace

// A request being read, then what is still to be sent after its head.
struct TlsMediaUpstream::Connection {
  QByteArray head;
  bool answered = false;
  QByteArray body;
  // next and end bound the bytes of body still to send; end itself is not included.
  qint64 next = 0;
  qint64 end = 0;
  bool chunked = false;
  // True from the head being written until the last byte is queued; writeMore() does nothing
  // outside that time.
  bool sending = false;
};

// Defined here because destroying the connections needs the complete Connection type.
TlsMediaUpstream::~TlsMediaUpstream() = default;

// readRequest() stores names in lower case, so only the asked name is lowered. The first of
// repeated headers wins, and has() tells an empty value from a missing header.
QByteArray UpstreamRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key == name.toLower()) return value;
  return {};
}

bool UpstreamRequest::has(const QByteArray& name) const {
  for (const auto& header : headers)
    if (header.first == name.toLower()) return true;
  return false;
}

TlsMediaUpstream::TlsMediaUpstream(const TestTlsIdentity& identity, QObject* parent)
    : QObject(parent) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(identity.certificate);
  config.setPrivateKey(identity.key);
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(config);
  // This signal comes once the connection is in the pending queue, which for TLS is after the
  // handshake.
  connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] { accepted(); });
}

bool TlsMediaUpstream::listen() {
  // Port 0 lets the system pick a free port, so url() is usable only after this succeeds.
  if (!server_.listen(QHostAddress(QHostAddress::LocalHost), 0)) return false;
  port_ = server_.serverPort();
  return true;
}

QString TlsMediaUpstream::url(const QString& path) const {
  return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path);
}

void TlsMediaUpstream::accepted() {
  while (server_.hasPendingConnections()) {
    auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
    if (!socket) continue;
    socket->setParent(this);
    connections_[socket] = std::make_unique<Connection>();
    connect(socket, &QIODevice::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QIODevice::bytesWritten, this, [this, socket] { writeMore(socket); });
    // Erasing the entry makes later calls for this socket return early. The socket is emitting
    // this signal, so its deletion has to wait for the event loop.
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
      connections_.erase(socket);
      socket->deleteLater();
    });
    // Bytes that arrived before readyRead was connected may not be announced again.
    readRequest(socket);
  }
}

void TlsMediaUpstream::readRequest(QSslSocket* socket) {
  const auto found = connections_.find(socket);
  if (found == connections_.end()) return;
  Connection& c = *found->second;
  if (c.answered) {
    socket->readAll();
    return;
  }
  c.head += socket->readAll();
  const QByteArray head = c.head;
  const qsizetype end = head.indexOf("\r\n\r\n");
  // A head can arrive in several pieces; what has come so far stays in c.head.
  if (end < 0) return;
  c.answered = true;
  const QList<QByteArray> lines = head.left(end).split('\n');
  UpstreamRequest request;
  const QList<QByteArray> parts = lines.first().trimmed().split(' ');
  request.method = parts.value(0);
  request.target = parts.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0)
      request.headers.append(
          {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
  }
  requests_.append(request);
  ++requestCount_;
  answer(socket, request);
}

void TlsMediaUpstream::answer(QSslSocket* socket, const UpstreamRequest& request) {
  // Files and redirects are looked up without the query, while the recorded request keeps it.
  const qsizetype query = request.target.indexOf('?');
  const QString path = QString::fromUtf8(query < 0 ? request.target : request.target.left(query));
  QByteArray head;
  Connection* out = connections_.at(socket).get();
  if (const auto redirect = redirects_.constFind(path); redirect != redirects_.constEnd()) {
    head = "HTTP/1.1 " + QByteArray::number(redirect->first) + ' ' + reason(redirect->first) +
           "\r\nLocation: " + redirect->second.toUtf8() + "\r\nContent-Length: 0\r\n";
  } else if (const auto file = files_.constFind(path); file != files_.constEnd()) {
    const qint64 size = file->body.size();
    qint64 first = 0;
    qint64 last = size - 1;
    const bool ranged = parseRange(request.header("range"), size, &first, &last);
    const int status = ranged ? 206 : 200;
    head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) +
           "\r\nContent-Type: " + file->contentType + "\r\nAccept-Ranges: bytes\r\n";
    if (ranged)
      head += "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
              '/' + QByteArray::number(size) + "\r\n";
    for (const auto& [name, value] : file->headers)
      head += name + ": " + value + "\r\n";
    if (file->chunked)
      head += "Transfer-Encoding: chunked\r\n";
    else
      head += "Content-Length: " + QByteArray::number(last - first + 1) + "\r\n";
    // For HEAD, next and end stay 0, so writeMore() sends no body and closes the connection.
    if (request.method != "HEAD") {
      out->body = file->body;
      out->next = first;
      out->end = last + 1;
      out->chunked = file->chunked;
    }
  } else {
    out->body = "missing";
    // The Content-Length of 7 below is the length of "missing"; the two change together.
    out->end = out->body.size();
    head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 7\r\n";
  }
  head += "Connection: close\r\n\r\n";
  out->sending = true;
  socket->write(head);
  writeMore(socket);
}

void TlsMediaUpstream::writeMore(QSslSocket* socket) {
  const auto found = connections_.find(socket);
  if (found == connections_.end() || !found->second->sending) return;
  Connection* out = found->second.get();
  while (out->next < out->end && socket->bytesToWrite() < kHighWater) {
    // A body of 600 KiB goes out as pieces of 256, 256 and 88 KiB.
    const qint64 n = qMin(kWriteChunk, out->end - out->next);
    const QByteArray piece = out->body.mid(out->next, n);
    out->next += n;
    // Chunk sizes are hexadecimal: a full piece of 262144 bytes is announced as "40000".
    if (out->chunked)
      socket->write(QByteArray::number(n, 16) + "\r\n" + piece + "\r\n");
    else
      socket->write(piece);
  }
  if (out->next >= out->end) {
    if (out->chunked) socket->write("0\r\n\r\n");
    // Cleared before disconnecting, since the disconnected handler frees this Connection.
    // disconnectFromHost() still sends what is queued.
    out->sending = false;
    socket->disconnectFromHost();
  }
}

} // namespace yorb::test
