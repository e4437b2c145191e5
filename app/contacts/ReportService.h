#pragma once

// ReportService: the abuse report requests. It owns its own client (10 s to connect, 20 s to
// receive) and turns every reply and failure into an ApiResult: a refusal carries the service's
// trimmed `msg` and numeric `code`, anything unreadable the fallback text and 50001.

#include "core/async/Task.h"
#include "core/http/ApiResult.h"
#include "core/http/HttpTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace yorb::http {
class HttpClient;
}

namespace yorb::contacts {

// Where one screenshot is uploaded to, and the key the report refers to it by.
struct ReportPresign {
  QString assetKey;
  QString uploadUrl;
};

// What a report is filed with; the texts are trimmed when sent.
struct ReportRequest {
  QStringList assetKeys;
  QString description;
  QString reasonCode;
  QString sourceSessionId;
  QString targetSessionId;
  QString targetType; // "user" or "group"
  QString targetUserId;
};

class ReportService : public QObject {
  Q_OBJECT
public:
  using PresignResult = http::ApiResult<ReportPresign>;
  using CreateResult = http::ApiResult<std::monostate>;

  explicit ReportService(QObject* parent = nullptr);
  ~ReportService() override;

  // Hands the client to the authentication service (AuthService.bindHttpClient).
  void bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* client() const { return client_; }

  // POST "/reports/assets/presign"; a blank name or type fails with 10003 / HTTP 400 unsent.
  core::Task<PresignResult> presignAsset(QString fileName, QString contentType);
  // POST "/reports".
  core::Task<CreateResult> createReport(ReportRequest request);

  // A string-keyed map as is; anything else none.
  static const http::Json* asJsonMap(const http::Json& value);
  // The reply's trimmed `msg`; empty when absent or blank.
  static QString bodyMessage(const http::Json* body);
  // The reply's `code` as an integer (number or decimal text); 50001 without a map or a code.
  static qint64 bodyCode(const http::Json* body);
  // A failed request: the body's message, else the failure's own, else the fallback; the body's
  // code; the reply's status (0 without a reply).
  template <class T>
  static http::ApiResult<T> failureFromHttpError(const QString& fallback,
                                                 const http::HttpError& error) {
    const http::Json* body = error.response ? asJsonMap(error.response->data) : nullptr;
    return http::ApiResult<T>::failure(errorMessage(fallback, error, body), bodyCode(body),
                                       error.statusCode());
  }
  static void logFailure(const QString& operation, const QString& message, const QString& error);

private:
  static QString errorMessage(const QString& fallback, const http::HttpError& error,
                              const http::Json* body);

  http::HttpClient* client_;
};

} // namespace yorb::contacts
