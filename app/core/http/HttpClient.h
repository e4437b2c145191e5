#pragma once

#include "core/async/Task.h"
#include "core/http/HttpInterceptor.h"
#include "core/http/HttpTypes.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace yorb::http {

struct HttpClientOptions {
  QString baseUrl;
  int connectTimeoutMs = 0; // 0: no limit
  int sendTimeoutMs = 0;
  int receiveTimeoutMs = 0;
  ResponseType responseType = ResponseType::json;
  HttpHeaders headers;
  std::function<bool(int status)> validateStatus; // none: 200-299
  qint64 maxBodyBytes = kDefaultMaxBodyBytes;     // for bodies held in memory; 0: no limit

  // What a REST service builds its client with: the default base URL, 10 s to connect and 10 s
  // to receive, no send limit, JSON replies.
  static HttpClientOptions serviceDefaults();
  static HttpClientOptions at(const QString& baseUrl) {
    HttpClientOptions o;
    o.baseUrl = baseUrl;
    return o;
  }
};

// The one HTTP client of the application, over its own QNetworkAccessManager. A request runs the
// request steps of the interceptors, is sent, and when it fails (no reply, a refused status, a
// time-out, a cancellation, a body past its limit) runs their error steps. Everything happens on
// the client's thread; a request still running when the client is destroyed ends without
// resuming anything.
//
// Redirects are followed here (up to 20; never from HTTPS to plain HTTP). The request keeps its
// headers while it stays on its origin; once a redirect leads to another scheme, host or port it
// goes on without its Authorization header, and the reply is marked leftOrigin. 301 and 302 turn
// a POST into a GET, 303 turns anything but HEAD into a GET; 307 and 308 keep method and body.
class HttpClient : public QObject {
  Q_OBJECT
public:
  explicit HttpClient(HttpClientOptions options = {}, QObject* parent = nullptr);
  ~HttpClient() override;

  QString baseUrl() const { return options_.baseUrl; }
  // A non-empty URL without a host is refused (the base URL stays as it was): false with `error`.
  bool setBaseUrl(const QString& url, QString* error = nullptr);
  const HttpClientOptions& options() const noexcept { return options_; }

  void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
  int interceptorCount() const { return int(interceptors_.size()); }

  core::Task<HttpResult> request(HttpRequestOptions options);
  core::Task<HttpResult> get(const QString& path, QList<QPair<QString, QString>> query = {});
  core::Task<HttpResult> post(const QString& path, HttpBody body = {});

  // The URL a request with these options goes to now; invalid when it cannot be built.
  QUrl resolveUrl(const HttpRequestOptions& options) const;

private:
  core::Task<HttpResult> run(HttpRequestOptions options);
  core::Task<HttpResult> transport(HttpRequestOptions options);
  QNetworkReply* send(const QUrl& url, const QByteArray& method, const HttpHeaders& headers,
                      const HttpBody& body, QString* error);
  HttpRequestOptions prepared(HttpRequestOptions options) const;
  bool accepts(const HttpRequestOptions& options, int status) const;

  HttpClientOptions options_;
  QNetworkAccessManager* network_;
  std::vector<std::shared_ptr<HttpInterceptor>> interceptors_;
};

} // namespace yorb::http
