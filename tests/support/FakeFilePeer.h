#pragma once

// FakeFilePeer: a stand-in for an agent host's file-serving peer over a temporary folder, on
// 127.0.0.1, plain or over TLS. /ping answers 200; /manifest lists a folder of the host side
// recursively (`entries` with rel, abs and is_dir) plus the `unreadable` and `truncated` it is
// told to add, or a reply it is given; /download streams a file with or without a length, or
// holds it after its first chunk (stall mode) until released; /upload stores the body under the
// folder `dir` as the file named by X-Filename and answers 413 above a set size. Every request is
// recorded with its headers.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>
#include <QtHttpServer/QAbstractHttpServer>

#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace yorb::test {

struct FakePeerRequest {
  QByteArray method;
  QString path;
  QHash<QString, QString> query;
  QList<QPair<QByteArray, QByteArray>> headers;
  qint64 bodySize = 0;

  // The value of the header (case-insensitive); none when it was not sent.
  std::optional<QByteArray> header(const QByteArray& name) const;
};

class FakeFilePeer : public QAbstractHttpServer {
  Q_OBJECT
public:
  FakeFilePeer(QObject* parent = nullptr);
  ~FakeFilePeer() override;

  // TLS with this certificate chain (leaf first) and key; before start().
  void useTls(QList<QSslCertificate> chain, QSslKey key);
  bool start();
  QString baseUrl() const; // "http(s)://127.0.0.1:<port>"
  quint16 port() const { return port_; }

  // The host's side: files are written under root() at their host path.
  QString root() const { return dir_.path(); }
  QString hostPath(const QString& relative) const; // root() + "/" + relative
  void writeFile(const QString& relative, const QByteArray& content);
  void makeFolder(const QString& relative);

  // Manifest extras.
  int unreadable = 0;
  bool truncated = false;
  // When set: the body of every /manifest reply.
  std::optional<QByteArray> manifestBody;
  // Downloads without Content-Length.
  bool chunkedDownloads = false;
  // Host paths whose download is held after the first chunk until releaseStalled().
  QStringList stallPaths;
  // Status for a host path's download instead of its bytes.
  QHash<QString, int> downloadStatus;
  // Bodies above this size get 413.
  qint64 uploadLimit = qint64(1) << 40;
  // Status of /ping.
  int pingStatus = 200;

  const QList<FakePeerRequest>& requests() const { return requests_; }
  QList<FakePeerRequest> requestsTo(const QString& path) const;
  // Whether a stalled download has sent its first chunk.
  bool hasStalled() const { return stalled_ > 0; }
  int stalledCount() const { return stalled_; }

Q_SIGNALS:
  void requested(const QString& path);
  void stalled();

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  struct Transfer;
  void answerManifest(const QHttpServerRequest& request, QTcpSocket* socket);
  void answerDownload(const QHttpServerRequest& request, QTcpSocket* socket);
  void answerUpload(const QHttpServerRequest& request, QTcpSocket* socket);
  void pump(Transfer* transfer);

  QTemporaryDir dir_;
  quint16 port_ = 0;
  bool tls_ = false;
  QList<FakePeerRequest> requests_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  int stalled_ = 0;
};

} // namespace yorb::test
