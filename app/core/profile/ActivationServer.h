#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QTcpServer;
class QTcpSocket;

namespace yorb::core {

inline constexpr const char* kIpcPortFileName = "ipc_port";
inline constexpr const char* kActivateLine = "activate";
// A link handed over by a second process: this prefix, then the link, on one line.
inline constexpr const char* kLinkLinePrefix = "link ";
// A file handed over by a second process: this prefix, then its absolute path as an encoded
// "file:" URL (which holds no line break), on one line.
inline constexpr const char* kFileLinePrefix = "file ";
// The first line of every connection: this prefix, then the secret of "ipc_port".
inline constexpr const char* kProofLinePrefix = "proof ";

// The loopback listener through which a second process of the same profile hands over. Any
// local account can reach a loopback port, so a connection counts only once its first line
// proves that its sender can read "ipc_port", which is its owner's alone: "proof " and the
// secret written there. After that, every line that reads "activate" (blanks around it allowed)
// emits `activateRequested`; a line "link " followed by a link emits `linkReceived` with the link
// (trimmed); a line "file " followed by a file URL emits `fileReceived` with its absolute path.
// A connection without the proof is not read further. The listener never writes to a
// connection and never closes one.
class ActivationServer : public QObject {
  Q_OBJECT
public:
  explicit ActivationServer(QObject* parent = nullptr);
  ~ActivationServer() override;

  // Listens on 127.0.0.1 on a free port and writes that port and a new secret to "ipc_port" in
  // the folder (0600). Gives false with the reason (also logged) when it cannot.
  bool start(const QString& profileFolder, QString* error = nullptr);
  quint16 port() const;
  QByteArray secret() const { return secret_; }

  // The process-wide listener started by the profile guard, if any.
  static ActivationServer* processInstance();
  static void setProcessInstance(ActivationServer* server);

Q_SIGNALS:
  void activateRequested();
  void linkReceived(const QString& link);
  void fileReceived(const QString& absolutePath);

private:
  void accept();
  void readFrom(QTcpSocket* socket);
  // False when the connection is not to be read further.
  bool handleLine(QTcpSocket* socket, const QString& line);

  QTcpServer* server_ = nullptr;
  QByteArray secret_;
};

// What a profile's "ipc_port" holds: the port on its first line, the secret on its second (empty
// when a file of an earlier version has none).
struct IpcEndpoint {
  quint16 port = 0;
  QByteArray secret;
  // The line that opens a connection: empty without a secret.
  QByteArray proofLine() const;
};

// The endpoint a profile's "ipc_port" names: none without the file or without a positive number
// on its first line; none with `error` set when the file cannot be read or the number is no port.
std::optional<IpcEndpoint> readIpcEndpoint(const QString& profileFolder, QString* error = nullptr);

// Sends "activate" to the process that holds the profile, at the endpoint its "ipc_port" names,
// after the proof, one "link" line for each of `links` (the links this process was started with)
// and one "file" line for each of `files` (absolute paths). Without that file, or with no
// positive number in it, gives up without a message; other failures are logged. Never fails;
// waits at most about 1 s for the connection.
void activateRunningInstance(const QString& profileFolder, const QStringList& links = {},
                             const QStringList& files = {});

} // namespace yorb::core
