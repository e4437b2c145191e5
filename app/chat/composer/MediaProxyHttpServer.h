#pragma once

// A minimal HTTP/1.1 server on the IPv4 loopback address for the media proxy: it reads request
// heads (no request bodies), hands each request over as an exchange, and streams the answer the
// handler writes, with its own framing (the given length, else chunked, else until the close).
// Connections stay open between requests while both sides want that.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

class QTcpSocket;

namespace yorb::chat {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct ProxyRequest {
  QByteArray method;
  QByteArray target; // as sent: path and query
  QByteArray path;   // the target's path, still encoded
  QUrlQuery query;
  HeaderList headers; // names as received
  int minorVersion = 1;
  QByteArray localAuthority; // the "address:port" the request reached

  QByteArray header(const QByteArray& name) const;
};

class MediaProxyConnection;

// One request and its answer. The handler calls respond() for an answer without a body, or
// sendHead(), writeBody() as often as needed and finish(); fail() ends the connection at once
// (after the head, the only way to tell the client that the body broke off).
class ProxyExchange : public QObject {
  Q_OBJECT
public:
  const ProxyRequest& request() const { return request_; }

  void respond(int status, const HeaderList& headers = {});
  // The status line and headers; a Content-Length among them frames the body.
  void sendHead(int status, const QByteArray& reason, const HeaderList& headers);
  void writeBody(const QByteArray& bytes);
  void finish();
  void fail();

  bool headSent() const { return headSent_; }
  bool isDone() const { return done_; }
  // Bytes written to the client connection that it has not taken yet.
  qint64 pendingBytes() const;

  // What the handler keeps below: beyond it, reading from the source waits for drained().
  static constexpr qint64 kHighWater = 1 << 20;

Q_SIGNALS:
  void drained();
  // The client went away before the answer was done.
  void aborted();

private:
  friend class MediaProxyConnection;
  ProxyExchange(MediaProxyConnection* connection, ProxyRequest request);
  void write(const QByteArray& bytes);

  MediaProxyConnection* connection_;
  ProxyRequest request_;
  bool headSent_ = false;
  bool done_ = false;
  bool bodyAllowed_ = true;
  bool chunked_ = false;
  bool closeAfter_ = false;
};

class MediaProxyHttpServer : public QTcpServer {
  Q_OBJECT
public:
  explicit MediaProxyHttpServer(QObject* parent = nullptr);
  ~MediaProxyHttpServer() override;

  // Binds 127.0.0.1 at `port` (0: any free port).
  bool listenLoopback(quint16 port);
  // The port it was bound to, also after it closed.
  quint16 boundPort() const { return boundPort_; }
  // Stops listening and reports closed(); `force` also drops the open connections. The object
  // deletes itself once it is closed and its last connection has ended.
  void shutdown(bool force);
  int connectionCount() const { return connections_; }

  static constexpr qint64 kMaxHeadBytes = 32 * 1024;
  static constexpr int kIdleTimeoutMs = 60000;

Q_SIGNALS:
  void requestReceived(yorb::chat::ProxyExchange* exchange);
  // The server no longer takes requests.
  void closed();
  void listenError(const QString& error);

protected:
  void incomingConnection(qintptr socketDescriptor) override;

private:
  friend class MediaProxyConnection;
  void connectionEnded();

  quint16 boundPort_ = 0;
  int connections_ = 0;
  bool shutDown_ = false;
  bool destroying_ = false;
};

// One client connection: reads a head, hands over an exchange, and reads the next head only once
// that exchange is done.
class MediaProxyConnection : public QObject {
  Q_OBJECT
public:
  MediaProxyConnection(QTcpSocket* socket, MediaProxyHttpServer* server);
  ~MediaProxyConnection() override;

  QTcpSocket* socket() const { return socket_; }
  void close(bool abort);

private:
  friend class ProxyExchange;
  void readHeads();
  void exchangeDone(bool closeAfter);
  void reject(int status);
  void bytesTaken();

  QTcpSocket* socket_;
  QPointer<MediaProxyHttpServer> server_;
  QByteArray buffer_;
  QPointer<ProxyExchange> current_;
  QTimer idle_;
  bool closing_ = false;
};

// "OK", "Not Found", ... for the statuses a proxy writes; "Unknown" otherwise.
QByteArray httpReasonPhrase(int status);

} // namespace yorb::chat
