#pragma once

// A loopback HTTPS server for tests and benchmarks that stands for a media host of the tailnet:
// it serves files (with single byte ranges and HEAD), optionally with a chunked body or extra
// headers, answers redirects, records the requests it gets, and ends each connection after its
// answer. Large bodies go out as fast as the client takes them.

#include "TestTlsIdentity.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslServer>
#include <QString>

#include <atomic>
#include <memory>
#include <unordered_map>

class QSslSocket;

namespace yorb::test {

struct UpstreamRequest {
  QByteArray method;
  QByteArray target;
  QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, in the order received
  QByteArray header(const QByteArray& name) const;
  bool has(const QByteArray& name) const;
};

struct UpstreamFile {
  QByteArray body;
  QByteArray contentType = "video/mp4";
  bool chunked = false; // sent without a length, in chunks
  QList<QPair<QByteArray, QByteArray>> headers;
};

class TlsMediaUpstream : public QObject {
public:
  explicit TlsMediaUpstream(const TestTlsIdentity& identity, QObject* parent = nullptr);
  ~TlsMediaUpstream() override;

  // On 127.0.0.1 at a free port.
  bool listen();
  quint16 port() const { return port_; }
  QString url(const QString& path) const;

  void setFile(const QString& path, UpstreamFile file) { files_.insert(path, std::move(file)); }
  void setRedirect(const QString& path, const QString& location, int status = 302) {
    redirects_.insert(path, {status, location});
  }
  QList<UpstreamRequest> requests() const { return requests_; }
  int requestCount() const { return requestCount_.load(); }

private:
  struct Connection;
  void accepted();
  void readRequest(QSslSocket* socket);
  void answer(QSslSocket* socket, const UpstreamRequest& request);
  void writeMore(QSslSocket* socket);

  QSslServer server_;
  quint16 port_ = 0;
  QHash<QString, UpstreamFile> files_;
  QHash<QString, QPair<int, QString>> redirects_;
  QList<UpstreamRequest> requests_;
  std::atomic<int> requestCount_{0};
  std::unordered_map<QSslSocket*, std::unique_ptr<Connection>> connections_;
};

} // namespace yorb::test
