#include "core/http/HttpClient.h"

#include "core/async/Awaiters.h"
#include "core/http/AppRegion.h"
#include "core/net/TailnetHttpOverrides.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace yorb::http {

namespace {

// Watches one reply for the three time limits and the cancel token. A limit or a cancellation
// aborts the reply later in the event loop (never from inside a timer's own signal, since the
// abort resumes the waiting request at once), and remembers why.
class ReplyWatch {
public:
  ReplyWatch(QNetworkReply* reply, const HttpRequestOptions& options, bool hasBody)
      : reply_(reply), hasBody_(hasBody), connectMs_(options.connectTimeoutMs.value_or(0)),
        sendMs_(hasBody ? options.sendTimeoutMs.value_or(0) : 0),
        receiveMs_(options.receiveTimeoutMs.value_or(0)) {
    for (QTimer* t : {&connectTimer_, &sendTimer_, &receiveTimer_})
      t->setSingleShot(true);
    QObject::connect(&connectTimer_, &QTimer::timeout, &context_,
                     [this] { abortAs(HttpErrorKind::connectTimeout); });
    QObject::connect(&sendTimer_, &QTimer::timeout, &context_,
                     [this] { abortAs(HttpErrorKind::sendTimeout); });
    QObject::connect(&receiveTimer_, &QTimer::timeout, &context_,
                     [this] { abortAs(HttpErrorKind::receiveTimeout); });

    // A request queued behind others of the same host starts its connect time when its own
    // connection attempt starts.
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &context_, [this] {
      if (phase_ == Phase::connecting && connectMs_ > 0) connectTimer_.start(connectMs_);
    });
    QObject::connect(reply, &QNetworkReply::encrypted, &context_, [this] { connected(); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &context_,
                     [this, cb = options.onSendProgress](qint64 sent, qint64 total) {
                       if (cb) cb(sent, total);
                       if (sent <= 0) return;
                       connected();
                       if (total > 0 && sent >= total)
                         this->sent();
                       else if (phase_ == Phase::sending && sendMs_ > 0)
                         sendTimer_.start(sendMs_);
                     });
    // Qt reports the request sent once its head is written; a body is sent when the upload
    // progress reaches its size (or the peer already answers).
    QObject::connect(reply, &QNetworkReply::requestSent, &context_, [this] {
      connected();
      if (!hasBody_) sent();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context_, [this] { received(); });
    QObject::connect(reply, &QIODevice::readyRead, &context_, [this] { received(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &context_,
                     [this, cb = options.onReceiveProgress](qint64 got, qint64 total) {
                       if (cb) cb(got, total);
                       if (got > 0) received();
                     });
    if (options.cancelToken.isValid()) {
      QObject::connect(options.cancelToken.state(), &CancelTokenState::cancelled, &context_,
                       [this] { abortAs(HttpErrorKind::cancel); });
    }
    if (connectMs_ > 0) connectTimer_.start(connectMs_);
  }

  std::optional<HttpErrorKind> abortedAs() const { return abortedAs_; }

private:
  enum class Phase { connecting, sending, receiving };

  void connected() {
    if (phase_ != Phase::connecting) return;
    connectTimer_.stop();
    phase_ = Phase::sending;
    if (sendMs_ > 0) sendTimer_.start(sendMs_);
  }
  void sent() {
    if (phase_ != Phase::sending) return;
    sendTimer_.stop();
    phase_ = Phase::receiving;
    if (receiveMs_ > 0) receiveTimer_.start(receiveMs_);
  }
  // Headers or bytes arrived: the receive limit counts from the latest of them.
  void received() {
    connected();
    sent();
    if (receiveMs_ > 0) receiveTimer_.start(receiveMs_);
  }
  void abortAs(HttpErrorKind kind) {
    if (abortedAs_) return;
    abortedAs_ = kind;
    connectTimer_.stop();
    sendTimer_.stop();
    receiveTimer_.stop();
    QMetaObject::invokeMethod(
        reply_,
        [reply = reply_] {
          if (reply && !reply->isFinished()) reply->abort();
        },
        Qt::QueuedConnection);
  }

  QPointer<QNetworkReply> reply_;
  bool hasBody_;
  int connectMs_;
  int sendMs_;
  int receiveMs_;
  Phase phase_ = Phase::connecting;
  std::optional<HttpErrorKind> abortedAs_;
  QTimer connectTimer_;
  QTimer sendTimer_;
  QTimer receiveTimer_;
  QObject context_; // declared last: its connections go first
};

// Frees the reply when the request is done with it, also when the request is unwound.
struct ReplyHolder {
  QPointer<QNetworkReply> reply;
  ~ReplyHolder() {
    if (!reply) return;
    reply->disconnect();
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
  }
};

QString limitText(HttpErrorKind kind, const HttpRequestOptions& options) {
  switch (kind) {
  case HttpErrorKind::connectTimeout:
    return QStringLiteral("The connection took longer than %1 ms.")
        .arg(options.connectTimeoutMs.value_or(0));
  case HttpErrorKind::sendTimeout:
    return QStringLiteral("Sending the request took longer than %1 ms.")
        .arg(options.sendTimeoutMs.value_or(0));
  case HttpErrorKind::receiveTimeout:
    return QStringLiteral("No data was received for %1 ms.")
        .arg(options.receiveTimeoutMs.value_or(0));
  default:
    return options.cancelToken.reason().isEmpty() ? QStringLiteral("The request was cancelled.")
                                                  : options.cancelToken.reason();
  }
}

HttpError cancelled(const HttpRequestOptions& options) {
  return HttpError{HttpErrorKind::cancel, limitText(HttpErrorKind::cancel, options), {}, options};
}

// Errors that only restate an HTTP status the reply carries (4xx and 5xx). Qt files 400 and 418
// under ProtocolInvalidOperationError and 407 under ProxyAuthenticationRequiredError.
bool isStatusError(QNetworkReply::NetworkError error) {
  return error == QNetworkReply::ProtocolInvalidOperationError ||
         error == QNetworkReply::ProxyAuthenticationRequiredError ||
         (error >= QNetworkReply::ContentAccessDenied &&
          error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError &&
          error <= QNetworkReply::UnknownServerError);
}

HttpErrorKind transportKind(QNetworkReply::NetworkError error) {
  if (error == QNetworkReply::SslHandshakeFailedError) return HttpErrorKind::badCertificate;
  if (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownProxyError)
    return HttpErrorKind::connectionError;
  return HttpErrorKind::unknown;
}

Json decodeBody(const QByteArray& bytes, ResponseType type) {
  if (type == ResponseType::bytes || bytes.isEmpty()) return nullptr;
  const std::string text = bytes.toStdString();
  if (type == ResponseType::json) {
    Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) return parsed;
  }
  // Not JSON (or plain asked for): the text, with bad UTF-8 replaced so it can be shown.
  return Json(QString::fromUtf8(bytes).toStdString());
}

} // namespace

HttpClientOptions HttpClientOptions::serviceDefaults() {
  HttpClientOptions o;
  o.baseUrl = defaultApiBaseUrl();
  o.connectTimeoutMs = 10000;
  o.receiveTimeoutMs = 10000;
  return o;
}

HttpClient::HttpClient(HttpClientOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {
  QString ignored;
  if (!setBaseUrl(options_.baseUrl, &ignored)) options_.baseUrl.clear();
}

HttpClient::~HttpClient() = default;

bool HttpClient::setBaseUrl(const QString& url, QString* error) {
  if (!url.isEmpty() && QUrl(url).host().isEmpty()) {
    if (error)
      *error = QStringLiteral("Invalid argument (baseUrl): \"%1\": Must be a valid URL with a host")
                   .arg(url);
    return false;
  }
  options_.baseUrl = url;
  return true;
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
  if (interceptor) interceptors_.push_back(std::move(interceptor));
}

core::Task<HttpResult> HttpClient::get(const QString& path, QList<QPair<QString, QString>> query) {
  HttpRequestOptions o;
  o.path = path;
  o.query = std::move(query);
  return request(std::move(o));
}

core::Task<HttpResult> HttpClient::post(const QString& path, HttpBody body) {
  HttpRequestOptions o;
  o.method = "POST";
  o.path = path;
  o.body = std::move(body);
  return request(std::move(o));
}

core::Task<HttpResult> HttpClient::request(HttpRequestOptions options) {
  return run(prepared(std::move(options)));
}

HttpRequestOptions HttpClient::prepared(HttpRequestOptions o) const {
  HttpHeaders headers = options_.headers;
  headers.merge(o.headers);
  o.headers = std::move(headers);
  if (std::holds_alternative<HttpMultipart>(o.body)) {
    // The multipart body writes its own type with the boundary.
    o.headers.remove("content-type");
    o.contentType.clear();
  } else if (!o.contentType.isEmpty()) {
    o.headers.set("content-type", o.contentType);
    o.contentType.clear();
  } else if (std::holds_alternative<JsonBody>(o.body) && !o.headers.contains("content-type")) {
    o.headers.set("content-type", "application/json");
  }
  if (!o.connectTimeoutMs) o.connectTimeoutMs = options_.connectTimeoutMs;
  if (!o.sendTimeoutMs) o.sendTimeoutMs = options_.sendTimeoutMs;
  if (!o.receiveTimeoutMs) o.receiveTimeoutMs = options_.receiveTimeoutMs;
  if (!o.responseType) o.responseType = options_.responseType;
  if (!o.validateStatus && options_.validateStatus) o.validateStatus = options_.validateStatus;
  return o;
}

bool HttpClient::accepts(const HttpRequestOptions& options, int status) const {
  if (options.validateStatus) return options.validateStatus(status);
  return status >= 200 && status < 300;
}

QUrl HttpClient::resolveUrl(const HttpRequestOptions& options) const {
  const QString& path = options.path;
  QString full;
  const QUrl asUrl(path);
  if (!path.isEmpty() && asUrl.isValid() && !asUrl.isRelative()) {
    full = path;
  } else {
    const QString& base = options_.baseUrl;
    if (base.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
      full = base + path.mid(1);
    else if (!base.isEmpty() && !path.isEmpty() && !base.endsWith(QLatin1Char('/')) &&
             !path.startsWith(QLatin1Char('/')))
      full = base + QLatin1Char('/') + path;
    else
      full = base + path;
  }
  QUrl url(full, QUrl::StrictMode);
  if (!url.isValid() || options.query.isEmpty()) return url;
  // Keys and values are fully encoded, so "&", "=" and "+" in them stay data.
  QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
  for (const auto& [key, value] : options.query) {
    if (!query.isEmpty()) query += '&';
    query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  return url;
}

core::Task<HttpResult> HttpClient::run(HttpRequestOptions options) {
  co_await core::bindTo(this);
  if (options.cancelToken.isCancelled()) co_return cancelled(options);
  // A copy: the chain of this request stays as it was when it started.
  const std::vector<std::shared_ptr<HttpInterceptor>> chain = interceptors_;
  for (const auto& interceptor : chain) {
    RequestStep step = co_await interceptor->onRequest(*this, std::move(options));
    if (auto* response = std::get_if<HttpResponse>(&step)) co_return std::move(*response);
    if (auto* error = std::get_if<HttpError>(&step)) co_return std::move(*error);
    options = std::move(std::get<HttpRequestOptions>(step));
  }

  // (GCC 12 miscompiles a co_await inside a conditional expression: keep it a statement.)
  if (options.cancelToken.isCancelled()) co_return cancelled(options);
  HttpResult result = co_await transport(options);
  if (result.ok()) co_return result;

  HttpError error = std::move(result.error());
  for (const auto& interceptor : chain) {
    ErrorStep step = co_await interceptor->onError(*this, std::move(error));
    if (auto* response = std::get_if<HttpResponse>(&step)) co_return std::move(*response);
    error = std::move(std::get<HttpError>(step));
  }
  co_return error;
}

core::Task<HttpResult> HttpClient::transport(HttpRequestOptions options) {
  co_await core::bindTo(this);
  const QUrl url = resolveUrl(options);
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
    co_return HttpError{HttpErrorKind::unknown,
                        QStringLiteral("Invalid request URL: \"%1\"").arg(url.toString()),
                        {},
                        options};
  }

  QNetworkRequest request(url);
  for (const auto& [name, value] : options.headers.entries())
    request.setRawHeader(name, value);
  // Our own limits replace Qt's whole-transfer timer.
  request.setTransferTimeout(0);
  core::TailnetHttpOverrides::configureRequest(request);

  QNetworkReply* reply = nullptr;
  bool hasBody = true;
  if (const auto* json = std::get_if<JsonBody>(&options.body)) {
    const std::string text = json->dump(-1, ' ', false, JsonBody::error_handler_t::replace);
    reply = network_->sendCustomRequest(request, options.method, QByteArray::fromStdString(text));
  } else if (const auto* bytes = std::get_if<QByteArray>(&options.body)) {
    reply = network_->sendCustomRequest(request, options.method, *bytes);
  } else if (const auto* form = std::get_if<HttpMultipart>(&options.body)) {
    QString fileError;
    QHttpMultiPart* multi = form->build(nullptr, &fileError);
    if (!multi) co_return HttpError{HttpErrorKind::unknown, fileError, {}, options};
    reply = network_->sendCustomRequest(request, options.method, multi);
    multi->setParent(reply);
  } else {
    hasBody = false;
    reply = network_->sendCustomRequest(request, options.method);
  }

  ReplyHolder holder{reply};
  ReplyWatch watch(reply, options, hasBody);
  co_await core::awaitReply(reply);
  if (!holder.reply)
    co_return HttpError{
        HttpErrorKind::unknown, QStringLiteral("The reply went away."), {}, options};

  const QNetworkReply::NetworkError code = reply->error();
  if (code == QNetworkReply::OperationCanceledError) {
    const HttpErrorKind kind = watch.abortedAs().value_or(HttpErrorKind::cancel);
    co_return HttpError{kind, limitText(kind, options), {}, options};
  }
  const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (code != QNetworkReply::NoError && !(statusAttribute.isValid() && isStatusError(code))) {
    co_return HttpError{transportKind(code), reply->errorString(), {}, options};
  }

  HttpResponse response;
  response.statusCode = statusAttribute.toInt();
  response.statusMessage =
      QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
  for (const auto& [name, value] : reply->rawHeaderPairs())
    response.headers.set(name, value);
  response.realUrl = reply->url().toString();
  const bool accepted = accepts(options, response.statusCode);
  if (accepted || options.receiveDataWhenStatusError) {
    response.bytes = reply->readAll();
    response.data = decodeBody(response.bytes, options.responseType.value_or(ResponseType::json));
  }
  response.request = options;
  if (accepted) co_return response;
  const int status = response.statusCode;
  co_return HttpError{HttpErrorKind::badResponse,
                      QStringLiteral("The reply has the refused status code %1.").arg(status),
                      std::move(response), options};
}

} // namespace yorb::http
