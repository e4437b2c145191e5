/*
 * Follows one reply through connecting, sending and receiving, with a time limit for each phase,
 * and takes its body into memory or a file. The reply's signals drive it: they move the phase on,
 * chooseSink() settles the target and size limit once the status is known, and readAvailable()
 * then takes the bytes. The first failure is recorded by abortAs(), which stops the timers and
 * aborts the reply. After the reply has finished, the caller takes the body, then checks for a
 * short one, then commits the file.
 */
#include "core/http/HttpReplyWatch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

namespace yorb::http {

bool isHttpStatusError(QNetworkReply::NetworkError error) {
  // Qt has no single range for refused statuses: 400 maps to ProtocolInvalidOperationError and 407
  // to ProxyAuthenticationRequiredError, which lie outside the ranges for the other 4xx and the
  // 5xx codes.
  return error == QNetworkReply::ProtocolInvalidOperationError ||
         error == QNetworkReply::ProxyAuthenticationRequiredError ||
         (error >= QNetworkReply::ContentAccessDenied &&
          error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError &&
          error <= QNetworkReply::UnknownServerError);
}

HttpReplyWatch::HttpReplyWatch(QNetworkReply* reply, const HttpRequestOptions& options,
                               bool hasBody, ReplyBodyPlan plan)
    : reply_(reply), hasBody_(hasBody), connectMs_(options.connectTimeoutMs.value_or(0)),
      sendMs_(hasBody ? options.sendTimeoutMs.value_or(0) : 0),
      receiveMs_(options.receiveTimeoutMs.value_or(0)), plan_(std::move(plan)) {
  for (QTimer* t : {&connectTimer_, &sendTimer_, &receiveTimer_})
    t->setSingleShot(true);
  // context_ is the receiver of the connections made here, so they end with the watch even when
  // the reply lives on.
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
                     // A report of 0 bytes does not show that there is a connection yet.
                     if (sent <= 0) return;
                     connected();
                     // Of 100 bytes, a report of 40 restarts the send limit and one of 100 starts
                     // the receiving phase. The call needs this-> because the parameter has the
                     // same name.
                     if (total > 0 && sent >= total)
                       this->sent();
                     else if (phase_ == Phase::sending && sendMs_ > 0)
                       sendTimer_.start(sendMs_);
                   });
  // Qt reports the request sent once its head is written; a body is sent when the upload
  // progress reaches its size (or the peer already answers).
  QObject::connect(reply, &QNetworkReply::requestSent, &context_, [this] {
    // Plain HTTP never emits encrypted(), and a reused connection does not connect again, so this
    // can be the first sign of a connection.
    connected();
    if (!hasBody_) sent();
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &context_, [this] {
    // Comes first because it starts the receive timer, which an abort in chooseSink() must then
    // stop.
    received();
    chooseSink();
  });
  QObject::connect(reply, &QIODevice::readyRead, &context_, [this] {
    received();
    readAvailable();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, &context_,
                   [this, cb = options.onReceiveProgress](qint64 got, qint64 total) {
                     if (cb) cb(got, total);
                     if (got > 0) received();
                   });
  if (options.cancelToken.isValid()) {
    // The signal comes only once, so a token cancelled earlier goes unnoticed here;
    // HttpClient::run() checks for that before it sends.
    QObject::connect(options.cancelToken.state(), &CancelTokenState::cancelled, &context_,
                     [this] { abortAs(HttpErrorKind::cancel); });
  }
  // Also runs from the start, so a request that gets no connection attempt is limited too;
  // socketStartedConnecting starts the time anew.
  if (connectMs_ > 0) connectTimer_.start(connectMs_);
}

HttpReplyWatch::~HttpReplyWatch() = default;

void HttpReplyWatch::connected() {
  // Phases only move forward. Several signals can report the same progress, and the first one
  // counts.
  if (phase_ != Phase::connecting) return;
  connectTimer_.stop();
  phase_ = Phase::sending;
  if (sendMs_ > 0) sendTimer_.start(sendMs_);
}

void HttpReplyWatch::sent() {
  if (phase_ != Phase::sending) return;
  sendTimer_.stop();
  phase_ = Phase::receiving;
  if (receiveMs_ > 0) receiveTimer_.start(receiveMs_);
}

// Headers or bytes arrived: the receive limit counts from the latest of them.
void HttpReplyWatch::received() {
  // An answer proves the earlier phases over even if their signals never came, for example when
  // the peer replies before the upload is done.
  connected();
  sent();
  if (receiveMs_ > 0) receiveTimer_.start(receiveMs_);
}

// Once the status is known: an accepted one may go to the file, anything else is held (with the
// memory limit). A declared length past the limit is refused before any byte of it is taken.
void HttpReplyWatch::chooseSink() {
  if (sinkChosen_ || !reply_) return;
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Left open, so the next signal tries again.
  if (!status.isValid()) return;
  sinkChosen_ = true;
  // By the default rule a 200 goes to the file, while the body of a 404 stays in memory, where the
  // error's response can carry it.
  const bool toFile = !plan_.saveTo.isEmpty() && plan_.accepts && plan_.accepts(status.toInt());
  limit_ = toFile ? plan_.fileLimit : plan_.memoryLimit;
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  // -1 stands for an unknown length, which passes here and is checked as the bytes arrive.
  const qint64 declared = length.isValid() ? length.toLongLong() : -1;
  if (limit_ > 0 && declared > limit_) {
    abortAs(HttpErrorKind::bodyTooLarge);
    return;
  }
  if (toFile) {
    file_ = std::make_unique<QSaveFile>(plan_.saveTo);
    if (!file_->open(QIODevice::WriteOnly)) {
      abortAs(HttpErrorKind::unknown,
              QStringLiteral("Cannot write \"%1\": %2").arg(plan_.saveTo, file_->errorString()));
    }
  } else if (declared > 0) {
    body_.reserve(declared);
  }
}

void HttpReplyWatch::readAvailable() {
  if (abortedAs_ || !reply_) return;
  // The limit and the target must be settled before the first byte is taken, whichever signal came
  // first.
  chooseSink();
  const qint64 available = reply_->bytesAvailable();
  if (available <= 0) return;
  // With a limit of 1000 and 900 taken, 100 more pass and 101 abort before they are read.
  if (limit_ > 0 && taken_ + available > limit_) {
    abortAs(HttpErrorKind::bodyTooLarge);
    return;
  }
  if (file_) {
    const QByteArray chunk = reply_->read(available);
    taken_ += chunk.size();
    if (file_->write(chunk) != chunk.size()) {
      abortAs(HttpErrorKind::unknown,
              QStringLiteral("Cannot write \"%1\": %2").arg(plan_.saveTo, file_->errorString()));
    }
    return;
  }
  // Straight from Qt's buffer into ours.
  const qsizetype before = body_.size();
  body_.resize(before + available);
  const qint64 got = reply_->read(body_.data() + before, available);
  // Cuts the buffer back to what was really read; read() gives -1 on failure, which counts as 0.
  body_.resize(before + qMax<qint64>(got, 0));
  taken_ += qMax<qint64>(got, 0);
}

QByteArray HttpReplyWatch::takeBody() {
  // Fetches bytes that no readyRead has collected yet.
  readAvailable();
  return std::exchange(body_, QByteArray());
}

QString HttpReplyWatch::shortBodyError() const {
  if (!reply_) return {};
  // Read from the reply as it ended (after any redirect). A body Qt decodes arrives longer than
  // announced, and one that is not sent has no bytes.
  const int code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool bodyFollows = reply_->operation() != QNetworkAccessManager::HeadOperation &&
                           code >= 200 && code != 204 && code != 304 &&
                           reply_->rawHeader("Content-Encoding").trimmed().isEmpty();
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  const qint64 declared = bodyFollows && length.isValid() ? length.toLongLong() : -1;
  // With 100 bytes announced, 60 taken is reported as short. -1 means that there is no length to
  // compare with.
  if (declared < 0 || taken_ >= declared) return {};
  return QStringLiteral("The connection closed after %1 of the %2 bytes the reply announced.")
      .arg(taken_)
      .arg(declared);
}

bool HttpReplyWatch::commitFile(QString* error) {
  if (!file_) return true;
  if (file_->commit()) return true;
  if (error)
    *error = QStringLiteral("Cannot write \"%1\": %2").arg(plan_.saveTo, file_->errorString());
  return false;
}

void HttpReplyWatch::abortAs(HttpErrorKind kind, QString message) {
  // The first reason stays, whatever further signals the abort sets off.
  if (abortedAs_) return;
  abortedAs_ = kind;
  if (kind == HttpErrorKind::bodyTooLarge)
    message = QStringLiteral("The reply's body is larger than the limit of %1 bytes.").arg(limit_);
  abortMessage_ = std::move(message);
  connectTimer_.stop();
  sendTimer_.stop();
  receiveTimer_.stop();
  // Queued because abort() emits finished() at once, while the slot that found the failure may
  // still be running inside one of the reply's signals. The lambda holds its own guarded pointer
  // and nothing of the watch, which may be gone by then.
  QMetaObject::invokeMethod(
      reply_,
      [reply = reply_] {
        if (reply && !reply->isFinished()) reply->abort();
      },
      Qt::QueuedConnection);
}

} // namespace yorb::http
