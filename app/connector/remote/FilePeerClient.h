#pragma once

// FilePeerClient: the requests to an agent host's file-serving peer, each with its own limits
// (/ping 3 s, /manifest 10 s to connect and 30 s to receive, /download 30 s and 30 s, /upload 30 s
// to connect, 30 min to send and 10 s to receive). A request that fails because an HTTPS tailnet
// host showed a chain under an unknown tailnet authority asks the user once about that
// authority's root; accepted, the root is pinned in the profile folder and the request is sent
// again, under the normal verification.

#include "core/async/Task.h"
#include "core/http/HttpClient.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::connector {

// One local file chosen for upload: read from `filePath` as it is sent, or from `bytes` when the
// picker already holds them.
struct PickedUpload {
  QString name;
  qint64 size = 0;
  QString filePath;
  std::optional<QByteArray> bytes;
};

// Shows the root's SHA-256 fingerprint and the subject; true when the user trusts it.
using ConfirmTailnetAuthority =
    std::function<core::Task<bool>(QString fingerprint, QString subject)>;

class FilePeerClient : public QObject {
  Q_OBJECT
public:
  static constexpr int kPingLimitMs = 3000;
  static constexpr int kManifestConnectMs = 10000;
  static constexpr int kManifestReceiveMs = 30000;
  static constexpr int kDownloadLimitMs = 30000;
  static constexpr int kUploadConnectMs = 30000;
  static constexpr int kUploadSendMs = 1800000;
  static constexpr int kUploadReceiveMs = 10000;

  // `authorityFolder`: where a pinned root is written (empty: the current profile's folder).
  explicit FilePeerClient(QString baseUrl, QObject* parent = nullptr);

  const QString& baseUrl() const { return baseUrl_; }
  void setConfirmAuthority(ConfirmTailnetAuthority confirm) { confirm_ = std::move(confirm); }
  void setAuthorityFolder(QString folder) { authorityFolder_ = std::move(folder); }

  core::Task<http::HttpResult> ping();
  // The reply decoded as JSON (JSON text that decodes to an object included).
  core::Task<http::HttpResult> manifest(QString folderPath);
  core::Task<http::HttpResult> download(QString remotePath, QString localPath,
                                        http::CancelToken cancel, http::ProgressCallback progress);
  core::Task<http::HttpResult> upload(QString remoteFolder, PickedUpload file,
                                      http::ProgressCallback progress);

private:
  core::Task<http::HttpResult> send(http::HttpRequestOptions options);
  QString authorityFolder() const;

  QString baseUrl_;
  // Replaced once a root is pinned: a network manager keeps its connections' TLS settings.
  http::HttpClient* client_;
  ConfirmTailnetAuthority confirm_;
  QString authorityFolder_;
};

} // namespace yorb::connector
