#pragma once

#include "DevFailureScript.h"
#include "DevRouteTable.h"

#include <QAbstractHttpServer>

namespace yorb::devservice {

class DevSocketHub;

// REST under "/v1", the test control API under "/_control", and the chat socket at "/ws", all
// on one loopback port. Scripted failures and the request log cover the "/v1" routes and the
// media files under "/media".
class DevHttpServer : public QAbstractHttpServer {
  Q_OBJECT
public:
  DevHttpServer(DevSocketHub& hub, QObject* parent = nullptr);

  DevRouteTable& routes() { return routes_; }
  DevFailureScript& failures() { return failures_; }
  // The "/v1" requests received so far (method, path, query, the headers a client sets).
  Json requestLog(const QString& path) const;
  void clearRequestLog() { requestLog_ = Json::array(); }
  void setVerbose(bool verbose) { verbose_ = verbose; }

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  HttpReply dispatch(HttpCall& call);
  void logCall(const HttpCall& call);

  DevRouteTable routes_;
  DevFailureScript failures_;
  Json requestLog_ = Json::array();
  bool verbose_ = false;
};

} // namespace yorb::devservice
