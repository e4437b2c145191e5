/*
 * Turns request options into a result: the client's defaults are merged in, the interceptors'
 * request steps run, the request is sent hop by hop through its redirects, and a failed transport
 * goes through the error steps. request() prepares the options, run() drives the chain, and
 * transport() starts each hop with send() and lets an HttpReplyWatch keep the time and size
 * limits. Failures travel as HttpError values that carry the options, so an error step can see
 * what was asked. The chain and the base URL are the state that requests share.
 */
#include "core/http/HttpClient.h"

#include "core/async/Awaiters.h"
#include "core/http/AppRegion.h"
#include "core/http/HttpReplyWatch.h"
#include "core/net/TailnetHttpOverrides.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

namespace yorb::http {

namespace {

// Frees the reply when the request is done with it, also when the request is unwound.
struct ReplyHolder {
  QPointer<QNetworkReply> reply;
  // The reply is disconnected first because abort() emits finished() at once, and no slot should
  // run for a request that is being unwound. deleteLater() allows this to happen inside one of the
  // reply's own signals. The pointer is null when something else has already deleted the reply.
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
    // Cancellation ends up here, and the token's own reason wins over the general text.
    return options.cancelToken.reason().isEmpty() ? QStringLiteral("The request was cancelled.")
                                                  : options.cancelToken.reason();
  }
}

HttpError cancelled(const HttpRequestOptions& options) {
  return HttpError{HttpErrorKind::cancel, limitText(HttpErrorKind::cancel, options), {}, options};
}

HttpErrorKind transportKind(QNetworkReply::NetworkError error) {
  // Qt's enum places the handshake error (6) inside the range tested next (1 to 199), so it has to
  // be picked out first or it would count as a connection error.
  if (error == QNetworkReply::SslHandshakeFailedError) return HttpErrorKind::badCertificate;
  if (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownProxyError)
    return HttpErrorKind::connectionError;
  return HttpErrorKind::unknown;
}

// Bad JSON does not throw: parse() is called with exceptions off and returns a discarded value,
// and the body then falls through to text. As json, {"a":1} gives an object and oops gives the
// string "oops"; an empty body gives null.
Json decodeBody(const QByteArray& bytes, ResponseType type) {
  if (type == ResponseType::bytes || bytes.isEmpty()) return nullptr;
  if (type == ResponseType::json) {
    // Parsed where it lies, without a copy as text first.
    Json parsed = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (!parsed.is_discarded()) return parsed;
  }
  // Not JSON (or plain asked for): the text, with bad UTF-8 replaced so it can be shown.
  return Json(QString::fromUtf8(bytes).toStdString());
}

constexpr int kMaxRedirects = 20;

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  const auto defaultPort = [](const QUrl& url) {
    return url.scheme() == QLatin1String("https") ? 443 : 80;
  };
  // A port left out counts as the scheme's default, so an https URL without a port matches one
  // with :443, while an http URL without a port differs from one with :8080.
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// 303 asks for a GET of another resource; 301 and 302 turn a POST into a GET as every client
// does; 307 and 308 repeat the request as it was.
bool redirectBecomesGet(int status, const QByteArray& method) {
  if (status == 303) return method != "GET" && method != "HEAD";
  // Only POST changes here: a PUT answered with 302 is repeated as a PUT with its body.
  if (status == 301 || status == 302) return method == "POST";
  return false;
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
  // A refused initial URL becomes empty and is not reported. Relative paths then fail the check in
  // transport(), while absolute URLs still go out.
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
  // Read when transport() resolves the URL, so a change also reaches requests that are still in
  // their request steps, but not the later hops of one already sent.
  options_.baseUrl = url;
  return true;
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
  // Null is dropped here, so run() can call each link without a check.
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

// Lays the request's headers over the client's and fills in the limits left unset; a limit set to
// 0 counts as set and switches that limit off. Options that have been through here can be prepared
// again with the same outcome, as a retry may do, because contentType has moved into the headers
// and is empty by then.
HttpRequestOptions HttpClient::prepared(HttpRequestOptions o) const {
  HttpHeaders headers = options_.headers;
  headers.merge(o.headers);
  o.headers = std::move(headers);
  if (std::holds_alternative<HttpMultipart>(o.body)) {
    // The multipart body writes its own type with the boundary.
    o.headers.remove("content-type");
    o.contentType.clear();
  } else if (!o.contentType.isEmpty()) {
    // An explicit contentType wins over a content-type header from either side; the JSON default
    // below applies only when there is neither.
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
  // prepared() has put the client's rule here when the request brought none.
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
    // The two are joined with one slash at the seam: "api/" with "/users" and "api" with "users"
    // both give "api/users". When either is empty the other stands as it is.
    const QString& base = options_.baseUrl;
    if (base.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
      full = base + path.mid(1);
    else if (!base.isEmpty() && !path.isEmpty() && !base.endsWith(QLatin1Char('/')) &&
             !path.startsWith(QLatin1Char('/')))
      full = base + QLatin1Char('/') + path;
    else
      full = base + path;
  }
  // StrictMode makes the URL invalid over a space or a lone percent sign instead of repairing it,
  // so callers have to check isValid().
  QUrl url(full, QUrl::StrictMode);
  if (!url.isValid() || options.query.isEmpty()) return url;
  // Keys and values are fully encoded, so "&", "=" and "+" in them stay data.
  QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
  // New pairs follow a query that the path already has: "list?a=1" with b set to "x&y" ends in
  // "a=1&b=x%26y".
  for (const auto& [key, value] : options.query) {
    if (!query.isEmpty()) query += '&';
    query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  return url;
}

core::Task<HttpResult> HttpClient::run(HttpRequestOptions options) {
  // The client's members are used after the waits below, so this run must not resume once the
  // client is gone.
  co_await core::bindTo(this);
  // A token cancelled before sending ends the run without the error steps; a cancellation during
  // transport() goes through them.
  if (options.cancelToken.isCancelled()) co_return cancelled(options);
  // A copy: the chain of this request stays as it was when it started.
  const std::vector<std::shared_ptr<HttpInterceptor>> chain = interceptors_;
  for (const auto& interceptor : chain) {
    // The options are moved into the step and are empty of meaning until they are taken back out
    // of its result at the end of the turn.
    RequestStep step = co_await interceptor->onRequest(*this, std::move(options));
    if (auto* response = std::get_if<HttpResponse>(&step)) co_return std::move(*response);
    if (auto* error = std::get_if<HttpError>(&step)) co_return std::move(*error);
    options = std::move(std::get<HttpRequestOptions>(step));
  }

  // (GCC 12 miscompiles a co_await inside a conditional expression: keep it a statement.)
  if (options.cancelToken.isCancelled()) co_return cancelled(options);
  HttpResult result = co_await transport(std::move(options));
  if (result.ok()) co_return std::move(result);

  HttpError error = std::move(result.error());
  // The error steps run in the same order as the request steps, each on the error that the one
  // before passed on.
  for (const auto& interceptor : chain) {
    ErrorStep step = co_await interceptor->onError(*this, std::move(error));
    if (auto* response = std::get_if<HttpResponse>(&step)) co_return std::move(*response);
    error = std::move(std::get<HttpError>(step));
  }
  co_return std::move(error);
}

// Starts one hop. Null means that the body could not be prepared and nothing was sent, with the
// reason in error. The caller owns the reply.
QNetworkReply* HttpClient::send(const QUrl& url, const QByteArray& method,
                                const HttpHeaders& headers, const HttpBody& body, QString* error) {
  QNetworkRequest request(url);
  for (const auto& [name, value] : headers.entries())
    request.setRawHeader(name, value);
  // Our own limits replace Qt's whole-transfer timer.
  request.setTransferTimeout(0);
  // Redirects are followed by transport(), which decides what goes on to the next host.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  core::TailnetHttpOverrides::configureRequest(request);

  if (const auto* json = std::get_if<JsonBody>(&body)) {
    // With the replace handler, dump() writes a substitute for invalid UTF-8 in a string; the
    // default handler would throw.
    const std::string text = json->dump(-1, ' ', false, JsonBody::error_handler_t::replace);
    return network_->sendCustomRequest(request, method, QByteArray::fromStdString(text));
  }
  if (const auto* bytes = std::get_if<QByteArray>(&body))
    return network_->sendCustomRequest(request, method, *bytes);
  if (const auto* form = std::get_if<HttpMultipart>(&body)) {
    // Built again on each hop that keeps its body, so a 307 or 308 opens and reads the files anew.
    QHttpMultiPart* multi = form->build(nullptr, error);
    if (!multi) return nullptr;
    QNetworkReply* reply = network_->sendCustomRequest(request, method, multi);
    // Qt reads the parts while it uploads, so they must live as long as the reply; as its child
    // the multipart is freed with it. The file source below is handled the same way.
    multi->setParent(reply);
    return reply;
  }
  if (const auto* file = std::get_if<HttpFileBody>(&body)) {
    auto* source = new QFile(file->path);
    if (!source->open(QIODevice::ReadOnly)) {
      if (error) *error = source->errorString();
      delete source;
      return nullptr;
    }
    if (source->size() == 0) {
      // Nothing to stream, and the peer must not be told a length.
      delete source;
      return network_->sendCustomRequest(request, method);
    }
    request.setHeader(QNetworkRequest::ContentLengthHeader, source->size());
    QNetworkReply* reply = network_->sendCustomRequest(request, method, source);
    source->setParent(reply);
    return reply;
  }
  return network_->sendCustomRequest(request, method);
}

// Follows redirects in a loop with one reply per turn. A turn ends with an error, with a continue
// to the next URL, or with the final reply. The order of the checks matters: first the watch's
// verdict, then Qt's transport errors, and only then the status, since a reply that broke off can
// still carry a good status.
core::Task<HttpResult> HttpClient::transport(HttpRequestOptions options) {
  co_await core::bindTo(this);
  QUrl url = resolveUrl(options);
  // QUrl takes a relative path without a base as valid, so the missing scheme or host has to be
  // caught separately.
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
    co_return HttpError{HttpErrorKind::unknown,
                        QStringLiteral("Invalid request URL: \"%1\"").arg(url.toString()),
                        {},
                        std::move(options)};
  }
  const QUrl origin = url;
  // What each hop sends: a redirect may turn it into a GET without a body, and one to another
  // origin drops the credentials for good.
  QByteArray method = options.method;
  HttpHeaders headers = options.headers;
  const HttpBody noBody;
  bool withBody = !std::holds_alternative<std::monostate>(options.body);
  bool leftOrigin = false;

  // The count starts at 0 and is checked after the reply, so a request goes out at most 21 times:
  // once, and then for 20 redirects.
  for (int redirects = 0;; ++redirects) {
    QString sendError;
    QNetworkReply* reply = send(url, method, headers, withBody ? options.body : noBody, &sendError);
    if (!reply) co_return HttpError{HttpErrorKind::unknown, sendError, {}, std::move(options)};

    // Declared before the watch and so destroyed after it: the watch's connections and timers are
    // gone before the reply is aborted. Leaving the turn by continue also frees that hop's reply.
    ReplyHolder holder{reply};
    // The chain is only known while the handshake is judged; keep it for the error.
    auto peerChain = std::make_shared<QList<QSslCertificate>>();
    // The slot only notes the chain. It does not call ignoreSslErrors(), so the verdict on the
    // certificate stays as it is.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, peerChain] {
      *peerChain = reply->sslConfiguration().peerCertificateChain();
    });
    ReplyBodyPlan plan;
    plan.memoryLimit = options.maxBodyBytes.value_or(options_.maxBodyBytes);
    plan.saveTo = options.saveTo;
    // An unset limit means none for a file, while in memory it falls back to the client's limit. A
    // long download therefore does not stop at the memory limit.
    plan.fileLimit = options.maxBodyBytes.value_or(0);
    // Refers to the options in this coroutine's frame, so the watch must not outlive them.
    plan.accepts = [this, &options](int status) { return accepts(options, status); };
    HttpReplyWatch watch(reply, options, withBody, std::move(plan));
    co_await core::awaitReply(reply);
    // The lines below use the raw reply pointer, so a reply deleted during the wait has to end the
    // request here.
    if (!holder.reply)
      co_return HttpError{
          HttpErrorKind::unknown, QStringLiteral("The reply went away."), {}, std::move(options)};

    // A body past its limit or a file that cannot be written fail the request even when the
    // reply managed to finish before the abort.
    const std::optional<HttpErrorKind> aborted = watch.abortedAs();
    const bool bodyFailed =
        aborted == HttpErrorKind::bodyTooLarge || aborted == HttpErrorKind::unknown;
    const QNetworkReply::NetworkError code = reply->error();
    if (code == QNetworkReply::OperationCanceledError || bodyFailed) {
      // A cancelled reply that the watch did not abort itself counts as a plain cancellation.
      const HttpErrorKind kind = aborted.value_or(HttpErrorKind::cancel);
      QString message = watch.abortMessage();
      // Time-outs and cancellations come without a message, and limitText() words it from the
      // options; this has to happen before they are moved into the error.
      if (message.isEmpty()) message = limitText(kind, options);
      co_return HttpError{kind, std::move(message), {}, std::move(options)};
    }
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports refused statuses as errors too. A 404 comes as ContentNotFoundError with its
    // status and goes on to the status check below; a connection lost after a 200 head comes as
    // RemoteHostClosedError and fails here in spite of its status.
    if (code != QNetworkReply::NoError && !(statusAttribute.isValid() && isHttpStatusError(code))) {
      HttpError failure{transportKind(code), reply->errorString(), {}, std::move(options)};
      if (failure.kind == HttpErrorKind::badCertificate) {
        failure.peerCertificateChain = *peerChain;
        // Without an sslErrors signal nothing was noted, so the reply's own configuration is
        // asked.
        if (failure.peerCertificateChain.isEmpty())
          failure.peerCertificateChain = reply->sslConfiguration().peerCertificateChain();
      }
      co_return failure;
    }
    const int status = statusAttribute.toInt();

    const QByteArray location = reply->rawHeader("Location");
    // Redirects are followed without asking accepts() here. One without a Location falls through
    // and is judged by its status like other replies.
    if (isRedirect(status) && !location.isEmpty()) {
      // A relative Location is resolved against the hop that sent it: "../v2/x" from "/api/v1/y"
      // leads to "/api/v2/x".
      const QUrl next = url.resolved(QUrl::fromEncoded(location));
      const QString scheme = next.scheme();
      QString refused;
      if (redirects >= kMaxRedirects)
        refused = QStringLiteral("Stopped after %1 redirects.").arg(kMaxRedirects);
      else if (!next.isValid() || next.host().isEmpty() ||
               (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        refused = QStringLiteral("The reply redirects to an unusable URL: \"%1\"")
                      .arg(QString::fromLatin1(location));
      else if (url.scheme() == QLatin1String("https") && scheme == QLatin1String("http"))
        refused = QStringLiteral("The reply redirects from HTTPS to plain HTTP.");
      if (!refused.isEmpty())
        co_return HttpError{HttpErrorKind::unknown, std::move(refused), {}, std::move(options)};
      // Compared with the first URL and not with the previous hop, and never set back: a request
      // that goes from A to B and back to A stays without its Authorization header.
      if (!leftOrigin && !sameOrigin(origin, next)) {
        leftOrigin = true;
        headers.remove("Authorization");
      }
      if (redirectBecomesGet(status, method)) {
        method = "GET";
        withBody = false;
        // The type would describe a body that is no longer sent.
        headers.remove("content-type");
      }
      url = next;
      continue;
    }

    HttpResponse response;
    response.statusCode = status;
    response.statusMessage = QString::fromUtf8(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    for (const auto& [name, value] : reply->rawHeaderPairs())
      response.headers.set(name, value);
    response.realUrl = reply->url().toString();
    response.leftOrigin = leftOrigin;
    const bool accepted = accepts(options, status);
    if (accepted || options.receiveDataWhenStatusError) {
      // takeBody() also fetches what the reply still buffers, so it must come before the length
      // check and the commit, which depend on everything having been read. For a body that went to
      // a file the bytes are empty here.
      response.bytes = watch.takeBody();
      if (QString cut = watch.shortBodyError(); !cut.isEmpty())
        co_return HttpError{HttpErrorKind::connectionError, std::move(cut), {}, std::move(options)};
      response.data = decodeBody(response.bytes, options.responseType.value_or(ResponseType::json));
    }
    // QSaveFile replaces its target only on commit, so the returns before this leave an existing
    // file at that path as it was.
    if (accepted && watch.savingToFile()) {
      QString fileError;
      if (!watch.commitFile(&fileError))
        co_return HttpError{HttpErrorKind::unknown, std::move(fileError), {}, std::move(options)};
    }
    if (accepted) {
      response.request = std::move(options);
      co_return std::move(response);
    }
    // Copied and not moved, because the error below takes the options themselves.
    response.request = options;
    co_return HttpError{HttpErrorKind::badResponse,
                        QStringLiteral("The reply has the refused status code %1.").arg(status),
                        std::move(response), std::move(options)};
  }
}

} // namespace yorb::http
