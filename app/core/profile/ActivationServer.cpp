#include "core/profile/ActivationServer.h"

#include "core/io/TextFileIo.h"
#include "core/text/TextTrim.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace yorb::core {

namespace {

// A line longer than this is not an activation; a peer sending it is no longer read.
constexpr qsizetype kMaxLineBytes = 64 * 1024;
constexpr int kConnectTimeoutMs = 1000;
constexpr const char* kPendingProperty = "yorbPendingLine";
constexpr const char* kStoppedProperty = "yorbStopped";

// Ends the reading of one connection; the sender still closes it.
void stopReading(QTcpSocket* socket) {
  socket->setProperty(kStoppedProperty, true);
  socket->setProperty(kPendingProperty, QByteArray());
}

ActivationServer*& processServer() {
  static ActivationServer* server = nullptr;
  return server;
}

} // namespace

ActivationServer::ActivationServer(QObject* parent) : QObject(parent) {}

ActivationServer::~ActivationServer() {
  if (processServer() == this) processServer() = nullptr;
}

bool ActivationServer::start(const QString& profileFolder, QString* error) {
  auto fail = [&](const QString& reason) {
    qWarning().noquote() << QStringLiteral("⚠️ Activation server unavailable: ") + reason;
    if (error) *error = reason;
    delete server_;
    server_ = nullptr;
    return false;
  };
  server_ = new QTcpServer(this);
  if (!server_->listen(QHostAddress::LocalHost, 0)) return fail(server_->errorString());
  QSaveFile file(profileFolder + QLatin1Char('/') + QLatin1String(kIpcPortFileName));
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  file.write(QByteArray::number(server_->serverPort()) + '\n');
  if (!file.commit()) return fail(file.errorString());
  connect(server_, &QTcpServer::newConnection, this, &ActivationServer::accept);
  return true;
}

quint16 ActivationServer::port() const {
  return server_ ? server_->serverPort() : 0;
}

ActivationServer* ActivationServer::processInstance() {
  return processServer();
}

void ActivationServer::setProcessInstance(ActivationServer* server) {
  processServer() = server;
}

void ActivationServer::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // The last line may come without a line feed; it counts when the sender closes.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      readFrom(socket);
      socket->deleteLater();
      if (socket->property(kStoppedProperty).toBool()) return;
      const QByteArray rest = socket->property(kPendingProperty).toByteArray();
      socket->setProperty(kPendingProperty, QByteArray());
      QStringDecoder decoder(QStringDecoder::Utf8);
      const QString line = decoder(rest);
      if (!decoder.hasError()) handleLine(line);
    });
    readFrom(socket);
  }
}

void ActivationServer::readFrom(QTcpSocket* socket) {
  if (socket->property(kStoppedProperty).toBool()) {
    socket->readAll();
    return;
  }
  QByteArray pending = socket->property(kPendingProperty).toByteArray() + socket->readAll();
  qsizetype start = 0;
  for (qsizetype i = 0; i < pending.size(); ++i) {
    const char c = pending[i];
    if (c != '\n' && c != '\r') continue;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString line = decoder(QByteArrayView(pending).sliced(start, i - start));
    start = i + 1;
    if (decoder.hasError()) return stopReading(socket); // not text
    handleLine(line);
  }
  pending.remove(0, start);
  if (pending.size() > kMaxLineBytes) return stopReading(socket);
  socket->setProperty(kPendingProperty, pending);
}

void ActivationServer::handleLine(const QString& line) {
  const QString content = text::trimmed(line);
  if (content == QLatin1String(kActivateLine)) {
    Q_EMIT activateRequested();
    return;
  }
  if (!content.startsWith(QLatin1String(kLinkLinePrefix))) return;
  const QString link = text::trimmed(QStringView(content).sliced(qstrlen(kLinkLinePrefix)));
  if (!link.isEmpty()) Q_EMIT linkReceived(link);
}

std::optional<quint16> readIpcPort(const QString& profileFolder, QString* error) {
  const QString portPath = profileFolder + QLatin1Char('/') + QLatin1String(kIpcPortFileName);
  if (!QFile::exists(portPath)) return std::nullopt;
  const TextFileResult read = readTextFile(portPath);
  if (!read.ok()) {
    if (error) *error = read.error;
    return std::nullopt;
  }
  bool isNumber = false;
  const qlonglong port = text::trimmed(read.text).toLongLong(&isNumber, 10);
  if (!isNumber || port <= 0) return std::nullopt;
  if (port > 65535) {
    if (error) *error = QStringLiteral("Invalid port ") + QString::number(port);
    return std::nullopt;
  }
  return static_cast<quint16>(port);
}

void activateRunningInstance(const QString& profileFolder, const QStringList& links) {
  auto warn = [](const QString& reason) {
    qWarning().noquote() << QStringLiteral("⚠️ Activate existing instance failed: ") + reason;
  };
  QString error;
  const std::optional<quint16> port = readIpcPort(profileFolder, &error);
  if (!port) {
    if (!error.isEmpty()) warn(error);
    return;
  }

  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, *port);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return warn(socket.errorString());
  QByteArray lines;
  for (const QString& link : links) {
    // Encoded, a link holds no line break; one too long for the listener is left out.
    const QByteArray encoded = QUrl(text::trimmed(link)).toEncoded();
    if (encoded.isEmpty() || encoded.size() + 8 > kMaxLineBytes) continue;
    lines += QByteArray(kLinkLinePrefix) + encoded + '\n';
  }
  lines += QByteArrayLiteral("activate\n");
  socket.write(lines);
  if (!socket.waitForBytesWritten(kConnectTimeoutMs)) return warn(socket.errorString());
  socket.disconnectFromHost();
  if (socket.state() != QAbstractSocket::UnconnectedState)
    socket.waitForDisconnected(kConnectTimeoutMs);
}

} // namespace yorb::core
