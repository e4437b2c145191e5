/*
 * Lets a second process hand links, files and an activation request to the one already running,
 * over a loopback socket. The listener publishes its port and a fresh secret in the profile
 * folder; activateRunningInstance() reads them back through readIpcEndpoint() and sends the proof
 * line first, then its requests. On the listening side accept() wires up each socket, readFrom()
 * cuts the bytes into lines and handleLine() checks the proof before it turns lines into signals.
 * Progress per connection (unfinished line, proof given, reading stopped) is kept as dynamic
 * properties on the socket, so it goes away with it.
 */
#include "core/profile/ActivationServer.h"

#include "core/io/OwnerOnlyPaths.h"
#include "core/io/TextFileIo.h"
#include "core/text/TextTrim.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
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
constexpr const char* kProvenProperty = "yorbProven";
constexpr int kSecretBytes = 32;

QByteArray newSecret() {
  QByteArray bytes(kSecretBytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  // Hex turns the 32 bytes into 64 plain characters, so the secret can hold no line break or blank
  // that would upset the line-based file and protocol.
  return bytes.toHex();
}

// Takes as long for every wrong secret of the right length.
bool sameSecret(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size()) return false;
  // Differences are gathered over the whole length; returning at the first mismatch would make the
  // time depend on how many leading bytes match.
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Ends the reading of one connection; the sender still closes it.
void stopReading(QTcpSocket* socket) {
  // The flag makes readFrom() discard whatever still arrives and keeps the disconnect handler from
  // treating a remainder as a last line.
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
  // Another listener may be the registered one; destroying this one must leave that pointer alone.
  if (processServer() == this) processServer() = nullptr;
}

bool ActivationServer::start(const QString& profileFolder, QString* error) {
  auto fail = [&](const QString& reason) {
    qWarning().noquote() << QStringLiteral("⚠️ Activation server unavailable: ") + reason;
    if (error) *error = reason;
    // After a failed start there is no listening socket left and port() gives 0.
    delete server_;
    server_ = nullptr;
    return false;
  };
  server_ = new QTcpServer(this);
  // Port 0 lets the system pick a free port; the number it picked is read back below for the file.
  if (!server_->listen(QHostAddress::LocalHost, 0)) return fail(server_->errorString());
  const QString path = profileFolder + QLatin1Char('/') + QLatin1String(kIpcPortFileName);
  // The secret is the proof of being this account: the file is its owner's alone before it holds
  // one (the atomic save keeps that mode).
  if (!restrictFileToOwner(path, true))
    return fail(QStringLiteral("Unable to restrict ") + QDir::toNativeSeparators(path));
  secret_ = newSecret();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  file.write(QByteArray::number(server_->serverPort()) + '\n' + secret_ + '\n');
  if (!file.commit()) return fail(file.errorString());
  // Connections made since listen() wait in the queue: newConnection comes from the event loop,
  // which does not run before this line.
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
      // Bytes that arrived with the close are taken in first, since they may complete lines or
      // stop the reading. deleteLater() leaves the socket valid for the rest of this handler.
      readFrom(socket);
      socket->deleteLater();
      if (socket->property(kStoppedProperty).toBool()) return;
      const QByteArray rest = socket->property(kPendingProperty).toByteArray();
      socket->setProperty(kPendingProperty, QByteArray());
      QStringDecoder decoder(QStringDecoder::Utf8);
      const QString line = decoder(rest);
      if (!decoder.hasError()) handleLine(socket, line);
    });
    // Data may already be there before readyRead was connected; without this call it would wait
    // for more to arrive.
    readFrom(socket);
  }
}

void ActivationServer::readFrom(QTcpSocket* socket) {
  if (socket->property(kStoppedProperty).toBool()) {
    socket->readAll();
    return;
  }
  // A line may be split over several reads: "acti" is kept as pending and joins a later "vate\n"
  // here.
  QByteArray pending = socket->property(kPendingProperty).toByteArray() + socket->readAll();
  qsizetype start = 0;
  for (qsizetype i = 0; i < pending.size(); ++i) {
    const char c = pending[i];
    // Either character ends a line, so "\r\n" yields an extra empty line, which is ignored once
    // the proof has been given.
    if (c != '\n' && c != '\r') continue;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString line = decoder(QByteArrayView(pending).sliced(start, i - start));
    start = i + 1;
    if (decoder.hasError()) return stopReading(socket); // not text
    if (!handleLine(socket, line)) return stopReading(socket);
  }
  pending.remove(0, start);
  // Only the unfinished remainder is measured; complete lines were removed above, so many short
  // lines in one read do not reach the limit.
  if (pending.size() > kMaxLineBytes) return stopReading(socket);
  socket->setProperty(kPendingProperty, pending);
}

// Only a failed proof gives false. Once proven, unknown or malformed lines are ignored and the
// connection stays readable.
bool ActivationServer::handleLine(QTcpSocket* socket, const QString& line) {
  const QString content = text::trimmed(line);
  if (!socket->property(kProvenProperty).toBool()) {
    const QString prefix = QLatin1String(kProofLinePrefix);
    // The prefix test must come first, because sliced() requires the content to be at least that
    // long. A bare "proof " is refused too: trimming removes the blank the prefix ends in.
    const bool proven = content.startsWith(prefix) &&
                        sameSecret(QStringView(content).sliced(prefix.size()).toLatin1(), secret_);
    if (!proven) {
      qWarning().noquote() << QStringLiteral(
          "⚠️ Activation refused: the connection did not prove it comes from this account");
      return false;
    }
    socket->setProperty(kProvenProperty, true);
    return true;
  }
  if (content == QLatin1String(kActivateLine)) {
    Q_EMIT activateRequested();
    return true;
  }
  if (content.startsWith(QLatin1String(kLinkLinePrefix))) {
    const QString link = text::trimmed(QStringView(content).sliced(qstrlen(kLinkLinePrefix)));
    if (!link.isEmpty()) Q_EMIT linkReceived(link);
    return true;
  }
  if (content.startsWith(QLatin1String(kFileLinePrefix))) {
    // Strict parsing makes a malformed URL invalid; it then counts as not local, leaves the path
    // empty and emits nothing.
    const QUrl url = QUrl::fromEncoded(
        text::trimmed(QStringView(content).sliced(qstrlen(kFileLinePrefix))).toUtf8(),
        QUrl::StrictMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (!path.isEmpty() && QDir::isAbsolutePath(path)) Q_EMIT fileReceived(QDir::cleanPath(path));
  }
  return true;
}

QByteArray IpcEndpoint::proofLine() const {
  if (secret.isEmpty()) return {};
  return QByteArray(kProofLinePrefix) + secret + '\n';
}

std::optional<IpcEndpoint> readIpcEndpoint(const QString& profileFolder, QString* error) {
  const QString portPath = profileFolder + QLatin1Char('/') + QLatin1String(kIpcPortFileName);
  if (!QFile::exists(portPath)) return std::nullopt;
  const TextFileResult read = readTextFile(portPath);
  if (!read.ok()) {
    if (error) *error = read.error;
    return std::nullopt;
  }
  const QStringList fileLines = read.text.split(u'\n');
  bool isNumber = false;
  const qlonglong port = text::trimmed(fileLines.value(0)).toLongLong(&isNumber, 10);
  if (!isNumber || port <= 0) return std::nullopt;
  // 70000 is a number but no port, so it is reported, while "abc" or "0" ended silently above.
  if (port > 65535) {
    if (error) *error = QStringLiteral("Invalid port ") + QString::number(port);
    return std::nullopt;
  }
  // value(1) gives an empty string when there is no second line, so the secret is then empty.
  return IpcEndpoint{static_cast<quint16>(port), text::trimmed(fileLines.value(1)).toLatin1()};
}

void activateRunningInstance(const QString& profileFolder, const QStringList& links,
                             const QStringList& files) {
  auto warn = [](const QString& reason) {
    qWarning().noquote() << QStringLiteral("⚠️ Activate existing instance failed: ") + reason;
  };
  QString error;
  const std::optional<IpcEndpoint> endpoint = readIpcEndpoint(profileFolder, &error);
  if (!endpoint) {
    // An empty error marks the quiet cases, such as a profile without the file.
    if (!error.isEmpty()) warn(error);
    return;
  }

  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, endpoint->port);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return warn(socket.errorString());
  QByteArray lines = endpoint->proofLine();
  // Encoded, a link or a file URL holds no line break; one too long for the listener is left out.
  const auto add = [&lines](const char* prefix, const QByteArray& encoded) {
    // The 8 covers the five-character prefix and the line feed, with two bytes to spare: 65528
    // encoded bytes make a line of 65534.
    if (encoded.isEmpty() || encoded.size() + 8 > kMaxLineBytes) return;
    lines += QByteArray(prefix) + encoded + '\n';
  };
  for (const QString& link : links)
    add(kLinkLinePrefix, QUrl(text::trimmed(link)).toEncoded());
  for (const QString& file : files)
    add(kFileLinePrefix, QUrl::fromLocalFile(file).toEncoded());
  // Sent last, so the listener emits the links and files before activateRequested.
  lines += QByteArrayLiteral("activate\n");
  socket.write(lines);
  // The socket is local to this function and no event loop is needed: each wait drives it
  // directly, for up to 1000 ms.
  if (!socket.waitForBytesWritten(kConnectTimeoutMs)) return warn(socket.errorString());
  socket.disconnectFromHost();
  // The socket may already be closed after disconnectFromHost(), and then there is nothing to wait
  // for.
  if (socket.state() != QAbstractSocket::UnconnectedState)
    socket.waitForDisconnected(kConnectTimeoutMs);
}

} // namespace yorb::core
