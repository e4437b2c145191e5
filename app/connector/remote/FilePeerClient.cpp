/*
 * Builds the HTTP requests to a host's file peer and sends them through one shared path that can
 * recover from an unknown certificate authority. The four public requests fill in address, limits
 * and body, then hand over to send. When send meets a bad certificate it looks for a tailnet root,
 * asks through the confirm callback, pins the root and repeats the request on a fresh client.
 * Without a confirm callback a certificate failure is returned as it came, so the callback has to
 * be set before the first request that may need it.
 */
#include "connector/remote/FilePeerClient.h"

#include "connector/remote/FilePeerProtocol.h"
#include "core/log/Log.h"
#include "core/net/TailnetAuthorityPin.h"
#include "core/profile/ProfileDirectories.h"

#include <QUrl>

namespace yorb::connector {

namespace {

http::HttpClientOptions peerOptions() {
  http::HttpClientOptions options;
  options.responseType = http::ResponseType::json;
  return options;
}

} // namespace

FilePeerClient::FilePeerClient(QString baseUrl, QObject* parent)
    : QObject(parent), baseUrl_(std::move(baseUrl)),
      client_(new http::HttpClient(peerOptions(), this)) {}

// An explicitly set folder wins over the profile's. When the profile directory cannot be
// determined the result is empty.
QString FilePeerClient::authorityFolder() const {
  if (!authorityFolder_.isEmpty()) return authorityFolder_;
  const core::DirectoryResult profile = core::currentProfileDirectory();
  return profile.ok() ? profile.path : QString();
}

core::Task<http::HttpResult> FilePeerClient::send(http::HttpRequestOptions options) {
  co_await core::bindTo(this);
  // The first attempt consumes `options`, so a copy is kept for the repeat, including its body,
  // save path, cancel token and progress callbacks.
  const http::HttpRequestOptions again = options;
  http::HttpResult result = co_await client_->request(std::move(options));
  // Success and failures of another kind pass through unchanged; only a bad certificate can lead
  // to a question.
  if (result.ok() || result.error().kind != http::HttpErrorKind::badCertificate || !confirm_)
    co_return result;
  const QString host = QUrl(again.path).host();
  const std::optional<QSslCertificate> root =
      core::tailnetAuthorityCandidate(host, result.error().peerCertificateChain);
  // No candidate root in the chain for this host means there is nothing to ask about, and the
  // certificate error stands.
  if (!root) co_return result;
  const QString fingerprint = core::tailnetAuthorityFingerprint(*root);
  const QString subject = root->subjectDisplayName();
  core::Task<bool> asking = confirm_(fingerprint, subject);
  const bool trusted = co_await asking;
  if (!trusted) {
    // The refusal is recorded with the root, and the caller gets the original certificate error.
    core::refuseTailnetAuthority(*root);
    co_return result;
  }
  QString error;
  // Pinning comes before the repeat, which relies on it. If it fails, nothing is resent and the
  // first error is returned.
  if (!core::pinTailnetAuthority(authorityFolder(), *root, &error)) {
    core::writeLog(QStringLiteral("[FilePeerClient] pinning the tailnet authority failed: ") +
                   error);
    co_return result;
  }
  // Requests still running on the old client finish there; the old one goes with this object.
  client_ = new http::HttpClient(peerOptions(), this);
  // The repeat's result is final: a second certificate failure is returned without another
  // question.
  co_return co_await client_->request(again);
}

core::Task<http::HttpResult> FilePeerClient::ping() {
  http::HttpRequestOptions options;
  options.path = baseUrl_ + QStringLiteral("/ping");
  options.connectTimeoutMs = kPingLimitMs;
  options.receiveTimeoutMs = kPingLimitMs;
  // Overrides the client's JSON default, so the reply body need not be JSON.
  options.responseType = http::ResponseType::bytes;
  return send(std::move(options));
}

core::Task<http::HttpResult> FilePeerClient::manifest(QString folderPath) {
  http::HttpRequestOptions options;
  options.path = baseUrl_ + QStringLiteral("/manifest");
  options.query = {{QStringLiteral("path"), folderPath}};
  options.connectTimeoutMs = kManifestConnectMs;
  options.receiveTimeoutMs = kManifestReceiveMs;
  options.responseType = http::ResponseType::json;
  return send(std::move(options));
}

core::Task<http::HttpResult> FilePeerClient::download(QString remotePath, QString localPath,
                                                      http::CancelToken cancel,
                                                      http::ProgressCallback progress) {
  http::HttpRequestOptions options;
  options.path = baseUrl_ + QStringLiteral("/download");
  options.query = {{QStringLiteral("path"), remotePath}};
  options.connectTimeoutMs = kDownloadLimitMs;
  options.receiveTimeoutMs = kDownloadLimitMs;
  options.responseType = http::ResponseType::bytes;
  // Directs the body to the local file `localPath`.
  options.saveTo = localPath;
  options.cancelToken = std::move(cancel);
  options.onReceiveProgress = std::move(progress);
  return send(std::move(options));
}

core::Task<http::HttpResult> FilePeerClient::upload(QString remoteFolder, PickedUpload file,
                                                    http::ProgressCallback progress) {
  http::HttpRequestOptions options;
  options.method = "POST";
  options.path = baseUrl_ + QStringLiteral("/upload");
  options.query = {{QStringLiteral("dir"), remoteFolder}};
  options.headers.set("X-Filename", encodeUriComponent(file.name));
  options.contentType = "application/octet-stream";
  // Bytes already in memory take precedence over `filePath`. Present but empty bytes leave the
  // body unset, so an empty file is sent without one and `filePath` is not read.
  if (file.bytes) {
    if (!file.bytes->isEmpty()) options.body = *file.bytes;
  } else {
    options.body = http::HttpFileBody{file.filePath};
  }
  options.connectTimeoutMs = kUploadConnectMs;
  options.sendTimeoutMs = kUploadSendMs;
  options.receiveTimeoutMs = kUploadReceiveMs;
  options.responseType = http::ResponseType::bytes;
  options.onSendProgress = std::move(progress);
  return send(std::move(options));
}

} // namespace yorb::connector
