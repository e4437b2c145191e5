#include "DevHttpServer.h"

#include "DevSocketHub.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>
#include <memory>

namespace yorb::devservice {

namespace {

constexpr size_t kMaxLoggedRequests = 20000;

HttpCall callFrom(const QHttpServerRequest& request) {
  HttpCall call;
  const char* method =
      QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
  call.method = QByteArray(method ? method : "UNKNOWN").toUpper();
  // As sent: an encoded "/" inside a segment must not split it.
  call.path = request.url().path(QUrl::FullyEncoded);
  call.query = request.query();
  call.headers = request.headers();
  call.body = request.body();
  call.json = call.body.isEmpty()
                  ? Json(Json::value_t::discarded)
                  : Json::parse(call.body.constData(), call.body.constData() + call.body.size(),
                                nullptr, false);
  if (!call.json.is_discarded() && !jsonDepthWithin(call.json)) {
    call.json = Json(Json::value_t::discarded);
    call.bodyTooDeep = true;
  }
  return call;
}

// Why a request asking for a WebSocket upgrade cannot get one; empty when the handshake can go on.
// The socket side drops a bad handshake without a word, so the HTTP side answers it.
QString upgradeProblem(const HttpCall& call) {
  if (call.method != "GET") return QStringLiteral("a WebSocket upgrade must be a GET");
  if (!call.header("Connection").toLower().contains("upgrade"))
    return QStringLiteral("a WebSocket upgrade needs Connection: Upgrade");
  if (call.header("Sec-WebSocket-Version").trimmed() != "13")
    return QStringLiteral("a WebSocket upgrade needs Sec-WebSocket-Version: 13");
  const QByteArray key = call.header("Sec-WebSocket-Key").trimmed();
  const auto decoded = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
  if (key.isEmpty() || !decoded || decoded.decoded.size() != 16)
    return QStringLiteral("a WebSocket upgrade needs a Sec-WebSocket-Key of 16 bytes in base64");
  return {};
}

// The log keeps what a client sent so tests can check it, except passwords.
Json maskPasswords(Json value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key().find("password") != std::string::npos && it->is_string()) {
        *it = "***";
      } else {
        *it = maskPasswords(std::move(*it));
      }
    }
  } else if (value.is_array()) {
    for (Json& item : value)
      item = maskPasswords(std::move(item));
  }
  return value;
}

void writeReply(QHttpServerResponder& responder, const HttpReply& reply,
                QTcpSocket* socket = nullptr) {
  if (!reply.headers.isEmpty() && !reply.truncateAt) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto& [name, value] : reply.headers)
      responder.writeHeader(name, value);
    responder.writeBody(reply.body);
    return;
  }
  if (!reply.truncateAt || !socket) {
    responder.write(reply.body, {{"Content-Type", reply.contentType}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
    return;
  }
  // The whole length is announced, only a part follows, then the connection ends.
  responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
  responder.writeHeader("Content-Type", reply.contentType);
  responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
  responder.writeBody(reply.body.left(*reply.truncateAt));
  socket->disconnectFromHost();
}

// Paths whose requests are logged and can be scripted to fail: the REST API and the media files.
bool isScriptedPath(const QString& path) {
  return path.startsWith(QLatin1String("/v1/")) || path.startsWith(QLatin1String("/media/"));
}

} // namespace

DevHttpServer::DevHttpServer(DevSocketHub& hub, QObject* parent) : QAbstractHttpServer(parent) {
  // The server only hands over upgraded sockets while someone listens for them.
  connect(this, &QAbstractHttpServer::newWebSocketConnection, &hub, [this, &hub] {
    while (hasPendingWebSocketConnections())
      hub.accept(nextPendingWebSocketConnection());
  });
}

bool DevHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  HttpCall call = callFrom(request);
  // Claiming an upgrade without answering it makes the server hand the socket over to the
  // WebSocket side (newWebSocketConnection); the hub then checks the path.
  if (call.header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
    const QString problem = upgradeProblem(call);
    if (problem.isEmpty()) return true;
    QHttpServerResponder responder = makeResponder(request, socket);
    writeReply(responder, HttpReply::fail(400, codes::kInvalidInput, problem));
    return true;
  }
  auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
  if (call.bodyTooDeep) {
    if (isScriptedPath(call.path)) logCall(call);
    writeReply(
        *responder,
        HttpReply::fail(400, codes::kInvalidInput,
                        QStringLiteral("the body nests deeper than %1 levels").arg(kMaxJsonDepth)));
    return true;
  }
  if (!isScriptedPath(call.path)) {
    writeReply(*responder, dispatch(call));
    return true;
  }

  logCall(call);
  const std::optional<ScriptedFailure> failure = failures_.take(call);
  if (!failure) {
    writeReply(*responder, dispatch(call));
    return true;
  }
  std::optional<HttpReply> scripted = failure->reply();
  if (failure->delayMs == 0 && scripted) {
    writeReply(*responder, *scripted);
    return true;
  }
  // A stall: the route (or the scripted answer) runs only when the delay is over, unless the
  // client has given up and closed the connection meanwhile.
  QPointer<QTcpSocket> alive(socket);
  QTimer::singleShot(failure->delayMs, this,
                     [this, responder, alive, call = std::move(call), scripted,
                      truncate = failure->truncate]() mutable {
                       HttpReply reply = scripted ? *scripted : dispatch(call);
                       if (truncate && reply.body.size() > *truncate) reply.truncateAt = *truncate;
                       if (alive && alive->state() == QAbstractSocket::ConnectedState) {
                         writeReply(*responder, reply, alive);
                       }
                     });
  return true;
}

void DevHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  writeReply(responder, HttpReply::fail(404, 404, QStringLiteral("not found")));
}

HttpReply DevHttpServer::dispatch(HttpCall& call) {
  const RouteHandler* handler = routes_.match(call);
  HttpReply reply;
  // A handler that meets a value of a type it did not expect must not end the service.
  try {
    reply = handler ? (*handler)(call) : HttpReply::fail(404, 404, QStringLiteral("not found"));
  } catch (const Json::exception& e) {
    reply = HttpReply::fail(400, codes::kInvalidInput,
                            QStringLiteral("bad request body: ") + QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    reply = HttpReply::fail(500, codes::kServerError,
                            QStringLiteral("internal error: ") + QString::fromUtf8(e.what()));
  }
  if (verbose_) {
    // Paths and statuses only: bodies and headers carry passwords and tokens.
    std::fprintf(stderr, "devservice: %s %s -> %d\n", call.method.constData(),
                 qPrintable(call.path), reply.status);
  }
  return reply;
}

void DevHttpServer::logCall(const HttpCall& call) {
  if (requestLog_.size() >= kMaxLoggedRequests) requestLog_.erase(requestLog_.begin());
  Json headers = Json::object();
  for (const auto& [key, value] : call.headers) {
    headers[key.toLower().toStdString()] = value.toStdString();
  }
  requestLog_.push_back(
      Json{{"method", call.method.toStdString()},
           {"path", toStd(call.path)},
           {"query", toStd(call.query.toString(QUrl::FullyDecoded))},
           {"headers", std::move(headers)},
           {"body", call.hasJsonObject() ? maskPasswords(call.json) : Json(nullptr)}});
}

Json DevHttpServer::requestLog(const QString& path) const {
  if (path.isEmpty()) return requestLog_;
  Json out = Json::array();
  for (const Json& entry : requestLog_) {
    if (entry["path"] == toStd(path)) out.push_back(entry);
  }
  return out;
}

} // namespace yorb::devservice
