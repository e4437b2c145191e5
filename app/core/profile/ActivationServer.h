#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QTcpServer;
class QTcpSocket;

namespace yorb::core {

inline constexpr const char* kIpcPortFileName = "ipc_port";
inline constexpr const char* kActivateLine = "activate";

// The loopback listener through which a second process of the same profile hands over: every
// line that reads "activate" (blanks around it allowed) on any connection emits
// `activateRequested`. The listener never writes to a connection and never closes one.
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

private:
  void accept();
  void readFrom(QTcpSocket* socket);

  QTcpServer* server_ = nullptr;
};

// The port a profile's "ipc_port" names: none without the file or without a positive number in
// it; none with `error` set when the file cannot be read or the number is no port.
std::optional<quint16> readIpcPort(const QString& profileFolder, QString* error = nullptr);

// Sends "activate" to the process that holds the profile, at the port its "ipc_port" names.
// Without that file, or with no positive number in it, gives up without a message; other failures
// are logged. Never fails; waits at most about 1 s for the connection.
void activateRunningInstance(const QString& profileFolder);

} // namespace yorb::core
