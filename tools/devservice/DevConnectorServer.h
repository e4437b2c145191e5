#pragma once

// The stand-in of the local connector: GET /healthz on its health port, the connector API under
// "/api" and the test control API under "/_control" on its API port. Tests script the answers of
// both ports (status, body, delay, silence) and read back what clients sent.

#include "DevConnectorState.h"
#include "DevRouteTable.h"

#include <QAbstractHttpServer>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QHttpServerResponder;
class QTcpSocket;

namespace yorb::devservice {

// The next `remaining` requests of one path (and method) get this instead of their route.
struct ConnectorScript {
  QByteArray method; // empty: any
  QString path;      // as sent, e.g. "/healthz" or "/api/agents/a%20b"
  int remaining = 1;
  int delayMs = 0;
  bool silence = false; // never answer; the connection stays open
  std::optional<int> status;
  std::optional<Json> body; // text is sent as it is, anything else as JSON

  static std::optional<ConnectorScript> fromJson(const Json& spec, QString* error);
};

class DevConnectorServer : public QAbstractHttpServer {
  Q_OBJECT
public:
  explicit DevConnectorServer(QObject* parent = nullptr);

  // Binds both loopback ports (0 takes a free one); false with `error` when one is taken.
  bool listen(quint16 healthPort, quint16 apiPort, QString* error);
  quint16 healthPort() const { return healthPort_; }
  quint16 apiPort() const { return apiPort_; }
  bool loadState(const Json& seed, QString* error);
  void setVerbose(bool verbose) { verbose_ = verbose; }

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  void registerRoutes();
  void registerControlRoutes();
  HttpReply dispatch(HttpCall& call, bool onHealthPort);
  std::optional<ConnectorScript> takeScript(const HttpCall& call);
  void logCall(const HttpCall& call);

  DevConnectorState state_;
  DevRouteTable routes_;
  std::vector<ConnectorScript> scripts_;
  Json requestLog_ = Json::array();
  // Requests scripted to stay unanswered, held until their connection closes.
  std::vector<std::pair<QPointer<QTcpSocket>, std::shared_ptr<QHttpServerResponder>>> silent_;
  quint16 healthPort_ = 0;
  quint16 apiPort_ = 0;
  bool verbose_ = false;
};

} // namespace yorb::devservice
