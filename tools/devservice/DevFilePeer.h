#pragma once

// The demo host's file-serving peer on loopback (plain HTTP): /ping, /manifest of a folder,
// /download of a file (the host's slow file trickles, so that a download can be cancelled) and
// /upload into a folder, all over the shared host tree.

#include "DevHostTree.h"

#include <QtHttpServer/QAbstractHttpServer>

#include <memory>

namespace yorb::devservice {

class DevFilePeer : public QAbstractHttpServer {
public:
  explicit DevFilePeer(std::shared_ptr<DevHostTree> tree, QObject* parent = nullptr);

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  std::shared_ptr<DevHostTree> tree_;
};

} // namespace yorb::devservice
