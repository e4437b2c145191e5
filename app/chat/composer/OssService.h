#pragma once

// OssService: the process-wide client of the service's object store. Attachments never travel
// through the chat socket: each is uploaded straight to the store through a presigned URL, and
// the message carries only links. Presign and delete go through the service's REST API as the
// signed-in user; the upload itself is a bare PUT to the presigned URL.

#include "core/async/Task.h"
#include "core/registry/ServiceRegistry.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::chat {

struct PresignResult {
  QString uploadUrl;
  QString accessUrl;
  QString objectKey;
};

// What an upload sends: bytes held in memory, or a file streamed from disk.
struct UploadContent {
  QByteArray bytes;
  QString path; // used when `bytes` is empty
  qint64 length = 0;
};

class OssService : public QObject {
  Q_OBJECT
public:
  // The client starts on the built-in REST base URL: 10 s to connect, 30 s to receive.
  explicit OssService(QObject* parent = nullptr);
  ~OssService() override;

  // Hands the client to the authentication service (AuthService.bindHttpClient).
  void bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* client() const { return client_; }

  // POST "/oss/presign"; none on any failure (logged, except a reply without an upload URL).
  core::Task<std::optional<PresignResult>> getPresignedUrl(QString fileName, QString contentType);
  // PUT to the presigned URL through a client of its own (no base URL, no authentication;
  // 10 s to connect, 120 s to send and to receive). True for 200, 201 and 204 only.
  core::Task<bool> uploadToOss(QString uploadUrl, UploadContent content, QString contentType);
  core::Task<bool> uploadToOss(QString uploadUrl, QByteArray bytes, QString contentType);
  // POST "/oss/delete" with the trimmed, non-empty keys; true without a request when none is left.
  core::Task<bool> deleteObjects(QStringList objectKeys);

private:
  http::HttpClient* client_;
};

// The registered OssService; created, bound to the registered AuthService and registered when it
// is missing.
OssService* ensureOssService(core::ServiceRegistry& registry);

} // namespace yorb::chat
