/*
 * Serves the shared host tree over HTTP, choosing the action by the URL path alone. Folder
 * listings and downloads read the tree, and an upload inserts a node into it, so later requests
 * see the new file. Replies are written in one go, except for the tree's slow file, whose
 * responder is handed to a timer that sends the body in pieces after the handler has returned.
 */
#include "DevFilePeer.h"

#include <QDateTime>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

namespace yorb::devservice {

namespace {

using Status = QHttpServerResponder::StatusCode;

// 2 GiB. The cast comes before the shift because 2 << 30 does not fit in a 32-bit int. A body of
// exactly this size is still accepted.
constexpr qint64 kUploadLimit = qint64(2) << 30;
// One piece per tick makes at most 20 pieces of 256 KiB a second, about 5 MiB/s: a body of 1 MiB
// takes four ticks, or some 200 ms.
constexpr qint64 kSlowChunk = 256 * 1024;
constexpr int kSlowTickMs = 50;

QString queryValue(const QHttpServerRequest& request, const char* key) {
  return request.query().queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// Sends the body a piece at a time, for as long as the connection lasts.
void trickle(QHttpServerResponder&& responder, QTcpSocket* socket, QByteArray body) {
  // The responder can only be moved, so a shared_ptr holds it for the timer's callback and keeps
  // it alive between ticks. The offset is shared for the same reason: it must last from one tick
  // to the next.
  auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
  // The socket owns the timer, so closing and deleting the connection also ends the sending and
  // frees what the callback holds.
  auto* timer = new QTimer(socket);
  auto offset = std::make_shared<qint64>(0);
  QPointer<QTcpSocket> guard(socket);
  QObject::connect(timer, &QTimer::timeout, socket, [held, timer, offset, body, guard] {
    if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
      timer->stop();
      return;
    }
    const QByteArray piece = body.mid(*offset, kSlowChunk);
    *offset += piece.size();
    held->writeBody(piece);
    // The last piece may be shorter than the rest. An empty body stops at the first tick.
    if (*offset >= body.size()) timer->stop();
  });
  timer->start(kSlowTickMs);
}

} // namespace

DevFilePeer::DevFilePeer(std::shared_ptr<DevHostTree> tree, QObject* parent)
    : QAbstractHttpServer(parent), tree_(std::move(tree)) {}

bool DevFilePeer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  const QString path = request.url().path();
  QHttpServerResponder responder = makeResponder(request, socket);
  if (path == u"/ping") {
    responder.write(QByteArrayLiteral("pong"), QByteArrayLiteral("text/plain"));
    return true;
  }
  if (path == u"/manifest") {
    const QString folder = queryValue(request, "path");
    if (!tree_->isFolder(folder)) {
      responder.write(Status::NotFound);
      return true;
    }
    Json entries = Json::array();
    // The root already ends in a slash. For "/a" the prefix is "/a/", so "/a/b/c.txt" is listed as
    // "b/c.txt"; for the root, "//" would cut off one character too many.
    const QString prefix = folder == u"/" ? folder : folder + u'/';
    for (const QString& entry : tree_->descendants(folder)) {
      const bool directory = tree_->isFolder(entry);
      Json item{{"rel", toStd(entry.mid(prefix.size()))}, {"is_dir", directory}};
      // Only files carry the full path, which is the form that /download takes.
      if (!directory) item["abs"] = toStd(entry);
      entries.push_back(std::move(item));
    }
    const Json reply{{"entries", entries}, {"unreadable", 0}, {"truncated", false}};
    responder.write(QByteArray::fromStdString(reply.dump()), QByteArrayLiteral("application/json"));
    return true;
  }
  if (path == u"/download") {
    const QString file = queryValue(request, "path");
    if (!tree_->nodes.contains(file) || tree_->isFolder(file)) {
      responder.write(Status::NotFound);
      return true;
    }
    const QByteArray body = tree_->bytesOf(file);
    if (file != DevHostTree::kSlowFile) {
      responder.write(body, QByteArrayLiteral("application/octet-stream"));
      return true;
    }
    // Status and headers have to go out before the first piece. The length is announced up front,
    // so the client knows the total while the bytes are still coming.
    responder.writeStatusLine();
    responder.writeHeader("Content-Type", "application/octet-stream");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    trickle(std::move(responder), socket, body);
    return true;
  }
  if (path == u"/upload") {
    const QString folder = queryValue(request, "dir");
    // Decoded before the checks below, so a name sent as "a%2Fb" is seen as "a/b" and refused.
    const QString name = QUrl::fromPercentEncoding(request.value("X-Filename"));
    const QByteArray body = request.body();
    if (body.size() > kUploadLimit) {
      responder.write(Status::PayloadTooLarge);
      return true;
    }
    // The name must be a single path segment, because it is joined to the folder to form the key
    // of the node.
    if (!tree_->isFolder(folder) || name.isEmpty() || name == u"." || name == u".." ||
        name.contains(u'/') || name.contains(u'\\')) {
      responder.write(Status::BadRequest);
      return true;
    }
    HostNode node;
    node.size = body.size();
    node.modifiedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    node.mimeType = QStringLiteral("application/octet-stream");
    node.content = body;
    tree_->nodes.insert(DevHostTree::childPath(folder, name), node);
    responder.write(QByteArrayLiteral("{}"), QByteArrayLiteral("application/json"));
    return true;
  }
  responder.write(Status::NotFound);
  // Unknown paths are answered here, and true tells the base class that the request is dealt with.
  return true;
}

// The base class requires this handler for requests that handleRequest declines by returning
// false.
void DevFilePeer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(Status::NotFound);
}

} // namespace yorb::devservice
