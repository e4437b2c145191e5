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

// The loopback listener through which a second process of the same profile hands over: every
// line that reads "activate" (blanks around it allowed) on any connection emits
// `activateRequested`; a line "link " followed by a link emits `linkReceived` with the link
// (trimmed). The listener never writes to a connection and never closes one.
class ActivationServer : public QObject {
  Q_OBJECT
public:
  explicit ActivationServer(QObject* parent = nullptr);
  ~ActivationServer() override;

  // Listens on 127.0.0.1 on a free port and writes that port to "ipc_port" in the folder.
  // Gives false with the reason (also logged) when it cannot.
  bool start(const QString& profileFolder, QString* error = nullptr);
  quint16 port() const;

  // The process-wide listener started by the profile guard, if any.
  static ActivationServer* processInstance();
  static void setProcessInstance(ActivationServer* server);

Q_SIGNALS:
  void activateRequested();
  void linkReceived(const QString& link);

private:
  void accept();
  void readFrom(QTcpSocket* socket);
  void handleLine(const QString& line);

  QTcpServer* server_ = nullptr;
};

// The port a profile's "ipc_port" names: none without the file or without a positive number in
// it; none with `error` set when the file cannot be read or the number is no port.
std::optional<quint16> readIpcPort(const QString& profileFolder, QString* error = nullptr);

// Sends "activate" to the process that holds the profile, at the port its "ipc_port" names, after
// one "link" line for each of `links` (the links this process was started with). Without that
// file, or with no positive number in it, gives up without a message; other failures are logged.
// Never fails; waits at most about 1 s for the connection.
void activateRunningInstance(const QString& profileFolder, const QStringList& links = {});

} // namespace yorb::core
