#pragma once

// A model server on 127.0.0.1 for the local model client: it records each chat-completions
// request and answers with the scripted status and body, written in the scripted pieces (each in
// a turn of its own, so a piece may end inside a line or inside a character), then closes the
// connection. Header only: the benchmarks use it too.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace yorb::test {

class FakeModelServer : public QObject {
public:
  struct Request {
    QByteArray method;
    QByteArray path;
    QList<QByteArray> headerLines;
    nlohmann::json body;
    bool hasHeader(const QByteArray& line) const {
      for (const QByteArray& h : headerLines)
        if (h.compare(line, Qt::CaseInsensitive) == 0) return true;
      return false;
    }
  };

  struct Script {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray contentType = "text/event-stream";
    QList<QByteArray> pieces;
    // False: the request is read and never answered.
    bool respond = true;
    // Between two pieces; 0 still writes each in its own turn; below 0 writes them all at once,
    // one write each.
    int pieceDelayMs = 0;
    // The connection stays open after the pieces, for write() and closeAll().
    bool keepOpen = false;
  };

  Script script;
  std::vector<Request> requests;

  FakeModelServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
          buffer->append(socket->readAll());
          tryAnswer(socket, *buffer);
        });
      }
    });
  }

  quint16 port() const { return server_.serverPort(); }
  QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
  // One event line of a content delta.
  static QByteArray deltaLine(const QString& content) {
    const nlohmann::json event{
        {"choices", nlohmann::json::array({{{"delta", {{"content", content.toStdString()}}}}})}};
    return "data: " + QByteArray::fromStdString(event.dump()) + "\n\n";
  }
  // Answers the unanswered requests now, with the script as it is now.
  void answerWaiting() {
    const auto waiting = std::exchange(waiting_, {});
    for (const QPointer<QTcpSocket>& socket : waiting)
      if (socket) writeAnswer(socket);
  }

  // More of the answer on every answered open connection.
  void write(const QByteArray& bytes) {
    for (const QPointer<QTcpSocket>& socket : std::as_const(open_))
      if (socket) {
        socket->write(bytes);
        socket->flush();
      }
  }
  void closeAll() {
    const auto open = std::exchange(open_, {});
    for (const QPointer<QTcpSocket>& socket : open)
      if (socket) socket->disconnectFromHost();
  }

private:
  void tryAnswer(QTcpSocket* socket, QByteArray& buffer) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    qsizetype length = 0;
    Request request;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      if (i == 0) {
        const QList<QByteArray> parts = line.split(' ');
        request.method = parts.value(0);
        request.path = parts.value(1);
        continue;
      }
      request.headerLines << line;
      if (line.toLower().startsWith("content-length:"))
        length = line.mid(15).trimmed().toLongLong();
    }
    if (buffer.size() < end + 4 + length) return;
    request.body = nlohmann::json::parse(buffer.mid(end + 4, length).toStdString(), nullptr, false);
    buffer.clear();
    requests.push_back(std::move(request));
    if (!script.respond) {
      waiting_ << socket;
      return;
    }
    writeAnswer(socket);
  }

  void writeAnswer(QTcpSocket* socket) {
    socket->write("HTTP/1.1 " + QByteArray::number(script.status) + ' ' + script.reason +
                  "\r\nContent-Type: " + script.contentType + "\r\nConnection: close\r\n\r\n");
    socket->flush();
    if (script.pieceDelayMs < 0) {
      for (const QByteArray& piece : script.pieces)
        socket->write(piece);
      socket->disconnectFromHost();
      return;
    }
    writePieces(socket, script.pieces, 0);
  }

  void writePieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, qsizetype next) {
    if (!socket) return;
    if (next >= pieces.size()) {
      if (script.keepOpen)
        open_ << socket;
      else
        socket->disconnectFromHost();
      return;
    }
    socket->write(pieces[next]);
    socket->flush();
    QTimer::singleShot(script.pieceDelayMs, this,
                       [this, socket, pieces, next] { writePieces(socket, pieces, next + 1); });
  }

  QTcpServer server_;
  QList<QPointer<QTcpSocket>> waiting_;
  QList<QPointer<QTcpSocket>> open_;
};

} // namespace yorb::test
