/*
 * Serves scripted HTTP replies from a temporary folder. handleRequest() records the request,
 * announces it, then picks an answer by path alone; the method is only recorded. Manifest and
 * upload replies are built in one go, while a download becomes a Transfer kept in transfers_,
 * which pump() feeds to the socket as its backlog drains. start() has to succeed before baseUrl()
 * names a usable port.
 */
#include "FakeFilePeer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

#include <nlohmann/json.hpp>

namespace yorb::test {

namespace {

constexpr qint64 kChunk = 64 * 1024;

QByteArray methodText(QHttpServerRequest::Method method) {
  switch (method) {
  case QHttpServerRequest::Method::Get:
    return "GET";
  case QHttpServerRequest::Method::Post:
    return "POST";
  case QHttpServerRequest::Method::Delete:
    return "DELETE";
  default:
    return "OTHER";
  }
}

} // namespace

// The state one download needs between pump() calls. answerDownload() fills the first five fields
// by position, so their order matters. `socket` turns null when the socket is deleted, and a null
// `file` marks a body that has been read to its end.
struct FakeFilePeer::Transfer {
  QPointer<QTcpSocket> socket;
  std::unique_ptr<QFile> file;
  QHttpServerResponder responder;
  bool chunked = false;
  bool stall = false;
  bool stalledNow = false;
  qint64 sent = 0;
};

// The first match wins when a header was sent twice. A header sent with an empty value still gives
// a value, unlike one that was not sent.
std::optional<QByteArray> FakePeerRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return std::nullopt;
}

FakeFilePeer::FakeFilePeer(QObject* parent) : QAbstractHttpServer(parent) {}

// Defined here because destroying transfers_ needs the complete Transfer type, which the header
// only declares.
FakeFilePeer::~FakeFilePeer() = default;

void FakeFilePeer::useTls(QList<QSslCertificate> chain, QSslKey key) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificateChain(chain);
  config.setPrivateKey(key);
  // Clients are not asked for a certificate.
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  sslSetup(config);
  tls_ = true;
}

bool FakeFilePeer::start() {
  // Port 0 lets the system pick a free one; listen() gives 0 back when it fails.
  port_ = listen(QHostAddress(QHostAddress::LocalHost), 0);
  return port_ != 0 && dir_.isValid();
}

QString FakeFilePeer::baseUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2")
      .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
      .arg(port_);
}

QString FakeFilePeer::hostPath(const QString& relative) const {
  return dir_.path() + u'/' + relative;
}

void FakeFilePeer::writeFile(const QString& relative, const QByteArray& content) {
  const QString path = hostPath(relative);
  // Opening a file for writing does not create its parent folders, so they are made first.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(content);
}

void FakeFilePeer::makeFolder(const QString& relative) {
  QDir().mkpath(hostPath(relative));
}

QList<FakePeerRequest> FakeFilePeer::requestsTo(const QString& path) const {
  QList<FakePeerRequest> matching;
  for (const FakePeerRequest& r : requests_)
    if (r.path == path) matching << r;
  return matching;
}

bool FakeFilePeer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  FakePeerRequest seen;
  seen.method = methodText(request.method());
  seen.path = request.url().path();
  // A repeated key keeps its last value: `a=1&a=2` is recorded as 2.
  for (const auto& [key, value] : request.query().queryItems(QUrl::FullyDecoded))
    seen.query.insert(key, value);
  seen.headers = request.headers();
  seen.bodySize = request.body().size();
  requests_ << seen;
  // Emitted after recording but before answering, so a directly connected slot finds the request
  // in requests() and can still change the scripted reply.
  Q_EMIT requested(seen.path);

  if (seen.path == u"/ping") {
    makeResponder(request, socket)
        .write(QByteArrayLiteral("pong"), QByteArrayLiteral("text/plain"),
               QHttpServerResponder::StatusCode(pingStatus));
  } else if (seen.path == u"/manifest") {
    answerManifest(request, socket);
  } else if (seen.path == u"/download") {
    answerDownload(request, socket);
  } else if (seen.path == u"/upload") {
    answerUpload(request, socket);
  } else {
    missingHandler(request, socket);
  }
  // True for unknown paths as well: missingHandler() has already answered them, and false would
  // report the request as unhandled.
  return true;
}

void FakeFilePeer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void FakeFilePeer::answerManifest(const QHttpServerRequest& request, QTcpSocket* socket) {
  // A scripted body wins before `path` is read, so the folder need not exist.
  if (manifestBody) {
    makeResponder(request, socket).write(*manifestBody, QByteArrayLiteral("application/json"));
    return;
  }
  const QString folder = request.query().queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
  if (!QFileInfo(folder).isDir()) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    return;
  }
  nlohmann::json entries = nlohmann::json::array();
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  QStringList paths;
  while (it.hasNext())
    paths << it.next();
  // Directory iteration has no set order; sorting makes replies repeatable and puts a folder
  // before its contents: `a`, `a.txt`, `a/b`.
  paths.sort();
  for (const QString& path : paths) {
    const QFileInfo info(path);
    nlohmann::json entry;
    entry["rel"] = QDir(folder).relativeFilePath(path).toStdString();
    entry["abs"] = path.toStdString();
    entry["is_dir"] = info.isDir();
    entries.push_back(entry);
  }
  nlohmann::json reply{{"entries", entries}, {"unreadable", unreadable}, {"truncated", truncated}};
  makeResponder(request, socket)
      .write(QByteArray::fromStdString(reply.dump()), QByteArrayLiteral("application/json"));
}

void FakeFilePeer::answerDownload(const QHttpServerRequest& request, QTcpSocket* socket) {
  const QString path = request.query().queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
  // Checked before the disk, so a status can be scripted for a path that has no file.
  if (downloadStatus.contains(path)) {
    makeResponder(request, socket)
        .write(QHttpServerResponder::StatusCode(downloadStatus.value(path)));
    return;
  }
  auto file = std::make_unique<QFile>(path);
  if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    return;
  }
  auto transfer = std::unique_ptr<Transfer>(
      new Transfer{socket, std::move(file), makeResponder(request, socket), chunkedDownloads,
                   stallPaths.contains(path)});
  transfer->responder.writeStatusLine();
  transfer->responder.writeHeader("Content-Type", "application/octet-stream");
  // Without a length, the client learns the body's end from the connection closing, which pump()
  // does.
  if (transfer->chunked)
    transfer->responder.writeHeader("Connection", "close");
  else
    transfer->responder.writeHeader("Content-Length", QByteArray::number(transfer->file->size()));
  // The pointer stays good while transfers_ grows, since the vector moves the owners and not the
  // Transfer. Entries are kept after they finish because the connection below still refers to
  // them.
  Transfer* raw = transfer.get();
  transfers_.push_back(std::move(transfer));
  connect(socket, &QTcpSocket::bytesWritten, this, [this, raw] { pump(raw); });
  pump(raw);
}

// Tops up the socket until 256 KiB is waiting, then leaves the rest to the next bytesWritten. A
// 100 KiB file goes out as 64 KiB and 36 KiB; the empty read after that ends it and makes later
// calls return at once.
void FakeFilePeer::pump(Transfer* transfer) {
  if (!transfer->socket || transfer->stalledNow || !transfer->file) return;
  QTcpSocket* socket = transfer->socket;
  while (socket->bytesToWrite() < 4 * kChunk) {
    const QByteArray chunk = transfer->file->read(kChunk);
    if (chunk.isEmpty()) {
      transfer->file.reset();
      // Bytes still queued are sent before the socket closes.
      if (transfer->chunked) socket->disconnectFromHost();
      return;
    }
    transfer->responder.writeBody(chunk);
    transfer->sent += chunk.size();
    // Holds the transfer after one chunk: 64 KiB of a 100 KiB file. The count rises before the
    // signal, so a slot already sees hasStalled() as true.
    if (transfer->stall) {
      transfer->stalledNow = true;
      ++stalled_;
      Q_EMIT stalled();
      return;
    }
  }
}

void FakeFilePeer::answerUpload(const QHttpServerRequest& request, QTcpSocket* socket) {
  const QByteArray body = request.body();
  // A body of exactly uploadLimit bytes is accepted; with a limit of 10, 11 bytes get 413.
  if (body.size() > uploadLimit) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::PayloadTooLarge);
    return;
  }
  const QString folder = request.query().queryItemValue(QStringLiteral("dir"), QUrl::FullyDecoded);
  // Decoded before the checks, so `a%20b.txt` is stored as `a b.txt` and an encoded slash is
  // refused like a plain one. A header that was not sent gives an empty name and 400.
  const QString name = QUrl::fromPercentEncoding(request.value("X-Filename"));
  if (name.isEmpty() || name.contains(u'/') || !QFileInfo(folder).isDir()) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::BadRequest);
    return;
  }
  QFile file(QDir(folder).filePath(name));
  // An existing file of that name is replaced; a short write counts as a failure.
  if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::InternalServerError);
    return;
  }
  makeResponder(request, socket)
      .write(QByteArrayLiteral("{}"), QByteArrayLiteral("application/json"));
}

} // namespace yorb::test
