#pragma once

// A loopback HTTP/1.1 server for tests: each request is answered by the handler's scripted reply
// (status, headers, body, delay, a body dripped in chunks, one without a length that ends with the
// connection, a stall that never answers).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace yorb::test {

struct ReceivedRequest {
  QByteArray method;
  QByteArray target;                     // path and query as sent
  QHash<QByteArray, QByteArray> headers; // names lower-cased
  QByteArray body;
  QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct ScriptedReply {
  int status = 200;
  QByteArray body = "{\"code\":0,\"msg\":\"\",\"data\":{}}";
  QByteArray contentType = "application/json";
  int delayMs = 0;
  bool stall = false;    // read the request, never answer
  int chunks = 1;        // the body is sent in this many pieces...
  int chunkGapMs = 0;    // ...this far apart
  bool streamed = false; // no Content-Length: the body ends when the connection closes
  QList<QPair<QByteArray, QByteArray>> headers;

  static ScriptedReply redirect(int status, const QString& location) {
    ScriptedReply r;
    r.status = status;
    r.body.clear();
    r.headers = {{"Location", location.toUtf8()}};
    return r;
  }

  static ScriptedReply json(int status, const QByteArray& body) {
    ScriptedReply r;
    r.status = status;
    r.body = body;
    return r;
  }
};

class ScriptedHttpServer : public QObject {
  Q_OBJECT
public:
  using Handler = std::function<ScriptedReply(const ReceivedRequest&)>;

  explicit ScriptedHttpServer(Handler handler = {});
  quint16 port() const { return server_.serverPort(); }
  QString baseUrl(const QString& path = QStringLiteral("/v1")) const;
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  const QList<ReceivedRequest>& requests() const { return requests_; }

Q_SIGNALS:
  void received();

private:
  void onReadable(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const ScriptedReply& reply);

  QTcpServer server_;
  Handler handler_;
  QList<ReceivedRequest> requests_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

} // namespace yorb::test

Q_DECLARE_METATYPE(yorb::test::ScriptedReply)
