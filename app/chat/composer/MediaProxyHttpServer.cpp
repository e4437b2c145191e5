/*
 * Turns accepted loopback sockets into HTTP exchanges and puts the answers on the wire with
 * framing chosen here. A connection collects bytes until a head is complete, checks it and emits
 * the exchange through the server's requestReceived; what the handler calls on the exchange is
 * written straight to that connection's socket. finish() gives control back through
 * exchangeDone(), which closes or goes on to the next head, so a connection has one open exchange
 * at a time. Ownership runs from server to connection to exchange, and the server's connection
 * count decides when a server that was shut down may delete itself.
 */
#include "chat/composer/MediaProxyHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace yorb::chat {

namespace {

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// An empty text is no token, so a request line or header without a name fails here too.
bool isToken(QByteArrayView text) {
  if (text.isEmpty()) return false;
  for (const char c : text)
    if (!isTokenChar(c)) return false;
  return true;
}

bool hasLineBreak(QByteArrayView text) {
  return text.contains('\r') || text.contains('\n');
}

// Compares whole trimmed list items: "keep-alive, Close" contains "close", while "closed" does not
// match it.
bool containsToken(const QByteArray& list, QByteArrayView token) {
  for (const QByteArray& part : list.split(','))
    if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The end of the head (just past its empty line) and where the head's text ends; -1 while the
// empty line has not arrived.
qsizetype headEnd(const QByteArray& buffer, qsizetype* textEnd) {
  for (qsizetype i = buffer.indexOf('\n'); i >= 0; i = buffer.indexOf('\n', i + 1)) {
    if (i + 1 < buffer.size() && buffer[i + 1] == '\n') {
      *textEnd = i;
      return i + 2;
    }
    // For "GET / HTTP/1.1\r\n\r\n" the first '\n' is at 15 and "\r\n" follows, so the text ends at
    // 15 and the head at 18. The '\r' at 14 stays in the text; readHeads() chops it from the line.
    if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n') {
      *textEnd = i;
      return i + 3;
    }
  }
  return -1;
}

} // namespace

QByteArray httpReasonPhrase(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 204:
    return "No Content";
  case 206:
    return "Partial Content";
  case 301:
    return "Moved Permanently";
  case 302:
    return "Found";
  case 304:
    return "Not Modified";
  case 400:
    return "Bad Request";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 416:
    return "Range Not Satisfiable";
  case 431:
    return "Request Header Fields Too Large";
  case 500:
    return "Internal Server Error";
  case 502:
    return "Bad Gateway";
  case 505:
    return "HTTP Version Not Supported";
  default:
    return "Unknown";
  }
}

// The first match wins when a name is repeated, and a missing header looks the same as one with an
// empty value.
QByteArray ProxyRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// --- exchange ---

ProxyExchange::ProxyExchange(MediaProxyConnection* connection, ProxyRequest request)
    : QObject(connection), connection_(connection), request_(std::move(request)) {}

qint64 ProxyExchange::pendingBytes() const {
  return connection_->socket()->bytesToWrite();
}

// Bytes for a client that is no longer connected are dropped silently, so a handler may still
// finish its answer after the client left.
void ProxyExchange::write(const QByteArray& bytes) {
  if (connection_->socket()->state() == QAbstractSocket::ConnectedState)
    connection_->socket()->write(bytes);
}

void ProxyExchange::respond(int status, const HeaderList& headers) {
  HeaderList all = headers;
  // The explicit zero length keeps sendHead() from choosing chunked framing or a close to mark the
  // end of an empty answer.
  all.append(qMakePair(QByteArray("Content-Length"), QByteArray("0")));
  sendHead(status, httpReasonPhrase(status), all);
  finish();
}

void ProxyExchange::sendHead(int status, const QByteArray& reason, const HeaderList& headers) {
  if (headSent_ || done_) return;
  headSent_ = true;
  // An answer to HEAD, and statuses 1xx, 204 and 304, carry no body. writeBody() then discards
  // what it is given, because the client would read those bytes as the start of the next answer.
  bodyAllowed_ = request_.method != "HEAD" && status >= 200 && status != 204 && status != 304;
  const bool wantsClose =
      request_.minorVersion == 0 || containsToken(request_.header("Connection"), "close");
  // Only ever adds a reason to close: readHeads() may already have set the flag for a request that
  // carries a body.
  closeAfter_ = closeAfter_ || wantsClose;

  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' +
                    (hasLineBreak(reason) ? httpReasonPhrase(status) : reason) + "\r\n";
  bool hasLength = false;
  for (const auto& [name, value] : headers) {
    // A line break inside a value would begin a header line of its own, so such a header is left
    // out while the others still go.
    if (!isToken(name) || hasLineBreak(value)) continue;
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) hasLength = true;
    head += name + ": " + value + "\r\n";
  }
  if (bodyAllowed_ && !hasLength) {
    // HTTP/1.0 clients do not know chunks, so without a length the close is the only end mark they
    // can get.
    if (request_.minorVersion >= 1)
      chunked_ = true;
    else
      closeAfter_ = true; // the end of the body is the end of the connection
  }
  if (chunked_) head += "Transfer-Encoding: chunked\r\n";
  if (closeAfter_) head += "Connection: close\r\n";
  head += "\r\n";
  write(head);
}

void ProxyExchange::writeBody(const QByteArray& bytes) {
  // An empty block must not get through: as a chunk it would read "0\r\n\r\n", which is the end
  // mark of the body. A block of 262144 bytes goes out with the size line "40000".
  if (!headSent_ || done_ || !bodyAllowed_ || bytes.isEmpty()) return;
  if (chunked_)
    write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
  else
    write(bytes);
}

void ProxyExchange::finish() {
  if (done_) return;
  // A handler that finishes without having sent a head still gives the client a complete answer.
  if (!headSent_) sendHead(500, httpReasonPhrase(500), {{"Content-Length", "0"}});
  done_ = true;
  if (chunked_) write("0\r\n\r\n");
  connection_->exchangeDone(closeAfter_);
}

void ProxyExchange::fail() {
  if (done_) return;
  // Set before the close, so that close() sees a finished exchange and does not emit aborted()
  // back to the handler that failed it.
  done_ = true;
  connection_->close(true);
}

// --- connection ---

MediaProxyConnection::MediaProxyConnection(QTcpSocket* socket, MediaProxyHttpServer* server)
    : QObject(server), socket_(socket), server_(server) {
  socket_->setParent(this);
  idle_.setSingleShot(true);
  connect(&idle_, &QTimer::timeout, this, [this] { close(false); });
  connect(socket_, &QIODevice::readyRead, this, [this] {
    idle_.stop();
    readHeads();
  });
  connect(socket_, &QIODevice::bytesWritten, this, [this] { bytesTaken(); });
  connect(socket_, &QAbstractSocket::disconnected, this, [this] {
    if (current_ && !current_->isDone()) Q_EMIT current_->aborted();
    // Deferred because the signal comes from the socket, which this object owns and would destroy
    // with itself.
    deleteLater();
  });
  idle_.start(MediaProxyHttpServer::kIdleTimeoutMs);
}

MediaProxyConnection::~MediaProxyConnection() {
  if (server_) server_->connectionEnded();
}

void MediaProxyConnection::close(bool abort) {
  if (closing_) return;
  // Set first, since abort() can emit disconnected before it returns and the handlers of aborted()
  // may call back into this connection.
  closing_ = true;
  idle_.stop();
  if (current_ && !current_->isDone()) Q_EMIT current_->aborted();
  // abort() throws away unsent bytes; disconnectFromHost() sends them first, which the last answer
  // before a close relies on.
  if (abort)
    socket_->abort();
  else
    socket_->disconnectFromHost();
  // A socket that is already unconnected will not emit disconnected again, so the deletion is
  // requested here.
  if (socket_->state() == QAbstractSocket::UnconnectedState) deleteLater();
}

void MediaProxyConnection::bytesTaken() {
  // Waits until less than half the high-water mark (512 KiB of 1 MiB) is left, so the handler
  // resumes with room for several blocks instead of waking for each small write.
  if (current_ && !current_->isDone() && current_->pendingBytes() < ProxyExchange::kHighWater / 2)
    Q_EMIT current_->drained();
}

// Answers on the socket directly because no exchange exists yet, and ends the connection: after a
// malformed head the start of the next request is unknown.
void MediaProxyConnection::reject(int status) {
  QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonPhrase(status) +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  socket_->write(answer);
  buffer_.clear();
  close(false);
}

void MediaProxyConnection::exchangeDone(bool closeAfter) {
  // The call comes from inside the exchange's own finish(), so it must outlive this function.
  if (current_) current_->deleteLater();
  current_ = nullptr;
  if (closeAfter) {
    close(false);
    return;
  }
  idle_.start(MediaProxyHttpServer::kIdleTimeoutMs);
  // A request that came in behind this one is read on the next turn, not inside the handler.
  QMetaObject::invokeMethod(
      this, [this] { readHeads(); }, Qt::QueuedConnection);
}

void MediaProxyConnection::readHeads() {
  // While an exchange is open, further bytes stay in the socket; exchangeDone() queues the call
  // that picks them up.
  if (closing_ || current_) return;
  buffer_ += socket_->readAll();
  // Blank lines before a request line are allowed.
  qsizetype skip = 0;
  while (skip < buffer_.size() && (buffer_[skip] == '\r' || buffer_[skip] == '\n'))
    ++skip;
  buffer_.remove(0, skip);
  if (buffer_.isEmpty()) return;

  qsizetype textEnd = 0;
  const qsizetype end = headEnd(buffer_, &textEnd);
  if (end < 0) {
    if (buffer_.size() > MediaProxyHttpServer::kMaxHeadBytes) reject(431);
    return;
  }
  // Catches an oversized head that arrived together with its empty line. Only the head counts, not
  // bytes of a following request.
  if (end > MediaProxyHttpServer::kMaxHeadBytes) {
    reject(431);
    return;
  }
  const QByteArray head = buffer_.left(textEnd);
  buffer_.remove(0, end);

  QList<QByteArray> lines = head.split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);

  const QList<QByteArray> parts = lines.first().split(' ');
  // The line must split into exactly three parts, so a doubled space gives 400. So do targets that
  // do not start with '/', such as "*" or a full URL.
  if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') ||
      hasLineBreak(lines.first())) {
    reject(400);
    return;
  }
  ProxyRequest request;
  request.method = parts[0];
  request.target = parts[1];
  if (parts[2] == "HTTP/1.1") {
    request.minorVersion = 1;
  } else if (parts[2] == "HTTP/1.0") {
    request.minorVersion = 0;
  } else {
    reject(parts[2].startsWith("HTTP/") ? 505 : 400);
    return;
  }
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    const qsizetype colon = line.indexOf(':');
    // The name must be a token right up to the colon: "Range : x" is refused, and so is a
    // continuation line that begins with a space.
    if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)) || line.contains('\r')) {
      reject(400);
      return;
    }
    request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
  }

  // Bodies are not read: a request that carries one is answered and the connection then ends,
  // so its bytes are never taken for the next request.
  bool closeAfter = false;
  const QByteArray length = request.header("Content-Length");
  if (!length.isEmpty()) {
    bool ok = false;
    const qint64 n = length.toLongLong(&ok);
    if (!ok || n < 0) {
      reject(400);
      return;
    }
    closeAfter = n > 0;
  }
  if (!request.header("Transfer-Encoding").isEmpty()) closeAfter = true;
  if (closeAfter) buffer_.clear();

  const qsizetype query = request.target.indexOf('?');
  request.path = query < 0 ? request.target : request.target.left(query);
  if (query >= 0) request.query = QUrlQuery(QString::fromUtf8(request.target.mid(query + 1)));
  request.localAuthority = socket_->localAddress().toString().toLatin1() + ':' +
                           QByteArray::number(socket_->localPort());

  auto* exchange = new ProxyExchange(this, std::move(request));
  exchange->closeAfter_ = closeAfter;
  // Set before the signal, because a handler may answer inside it; exchangeDone() must then find
  // this exchange to delete it and clear the way for the next head.
  current_ = exchange;
  if (server_)
    Q_EMIT server_->requestReceived(exchange);
  else
    exchange->respond(502);
}

// --- server ---

MediaProxyHttpServer::MediaProxyHttpServer(QObject* parent) : QTcpServer(parent) {
  connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
    Q_EMIT listenError(errorString());
    // An accept error that leaves the server listening is only reported.
    if (!isListening()) shutdown(false);
  });
}

MediaProxyHttpServer::~MediaProxyHttpServer() {
  // The connections end while this object is still whole (they report to it as they go).
  destroying_ = true;
  qDeleteAll(findChildren<MediaProxyConnection*>(Qt::FindDirectChildrenOnly));
}

bool MediaProxyHttpServer::listenLoopback(quint16 port) {
  if (!listen(QHostAddress(QHostAddress::LocalHost), port)) return false;
  // With port 0 this is the port the system picked. A failed listen leaves the earlier value.
  boundPort_ = serverPort();
  return true;
}

void MediaProxyHttpServer::incomingConnection(qintptr socketDescriptor) {
  auto* socket = new QTcpSocket;
  if (!socket->setSocketDescriptor(socketDescriptor)) {
    delete socket;
    return;
  }
  // Counted only once the socket is usable; the connection's destructor takes it back through
  // connectionEnded().
  ++connections_;
  new MediaProxyConnection(socket, this);
}

void MediaProxyHttpServer::connectionEnded() {
  --connections_;
  if (destroying_) return;
  if (shutDown_ && connections_ <= 0) deleteLater();
}

void MediaProxyHttpServer::shutdown(bool force) {
  if (shutDown_) return;
  shutDown_ = true;
  close();
  if (force) {
    const auto open = findChildren<MediaProxyConnection*>(Qt::FindDirectChildrenOnly);
    // close() defers each connection's deletion, so they still count below and the last one to go
    // triggers the server's deletion.
    for (MediaProxyConnection* connection : open)
      connection->close(true);
  }
  Q_EMIT closed();
  if (connections_ <= 0) deleteLater();
}

} // namespace yorb::chat
