/*
 * Turns the signals of one network reply into deltas and a single ending. Bytes go through the
 * line splitter and parseSseLine into text_, which grows with each delta and is what onDone
 * receives. The endings set ended_ before their last callback, so a signal or cancellation that
 * arrives during that callback finds the read closed. Which ending a cancellation gets depends on
 * where it lands: inside a chunk, just after one, or while waiting.
 */
#include "agentrun/LocalLlmRead.h"

#include "core/log/Log.h"

#include <QTimer>

namespace yorb::agentrun {

LocalLlmRead::LocalLlmRead(QNetworkReply* reply, http::CancelToken token, core::TimerSource& timers,
                           Callbacks callbacks, QString sessionId, QObject* parent)
    : QObject(parent), reply_(reply), token_(std::move(token)), callbacks_(std::move(callbacks)),
      sessionId_(std::move(sessionId)), connectTimer_(std::make_unique<QObject>()) {
  // Whichever of requestSent, metaDataChanged or the first bytes comes first stops the connect
  // time-out.
  QObject::connect(reply, &QNetworkReply::requestSent, this, &LocalLlmRead::onConnected);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, this, &LocalLlmRead::onConnected);
  QObject::connect(reply, &QNetworkReply::readyRead, this, &LocalLlmRead::onReadyRead);
  QObject::connect(reply, &QNetworkReply::finished, this, &LocalLlmRead::onFinished);
  QObject::connect(token_.state(), &http::CancelTokenState::cancelled, this,
                   &LocalLlmRead::onCancelled);
  timers.singleShot(LocalLlmService::kConnectTimeoutMs, connectTimer_.get(),
                    [this] { onConnectTimeout(); });
}

// Ends silently: no callback runs and ended() is not emitted. reply_ reads null here if the reply
// was destroyed first.
LocalLlmRead::~LocalLlmRead() {
  if (reply_) {
    QObject::disconnect(reply_, nullptr, this, nullptr);
    reply_->abort();
    reply_->deleteLater();
  }
}

void LocalLlmRead::onConnected() {
  connected_ = true;
  connectTimer_.reset();
}

bool LocalLlmRead::isErrorStatus() const {
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return status.isValid() && (status.toInt() < 200 || status.toInt() > 299);
}

void LocalLlmRead::onReadyRead() {
  if (ended_ || !reply_) return;
  onConnected();
  const QByteArray bytes = reply_->readAll();
  if (isErrorStatus()) {
    // An error answer is collected whole rather than split into lines; onFinished hands it on as
    // the error's body.
    errorBody_.append(bytes);
    return;
  }
  // While this is set, a cancellation from inside onDelta is merely noted. The rest of the chunk's
  // lines are still handed on, and finishWithText() runs after the loop instead of in the middle
  // of it.
  inChunk_ = true;
  const QStringList lines = splitter_.addBytes(bytes);
  if (splitter_.hasError()) {
    inChunk_ = false;
    failUnexpected(splitter_.error());
    return;
  }
  takeLines(lines);
  inChunk_ = false;
  if (ended_) return;
  if (cancelledInChunk_) {
    finishWithText();
    return;
  }
  // The loop turns once before the next chunk counts as awaited.
  betweenChunks_ = true;
  QTimer::singleShot(0, this, [this] { betweenChunks_ = false; });
}

void LocalLlmRead::takeLines(const QStringList& lines) {
  for (const QString& line : lines) {
    const std::optional<QString> delta = LocalLlmService::parseSseLine(line);
    if (!delta) continue;
    text_.append(*delta);
    if (callbacks_.onDelta) callbacks_.onDelta(*delta);
    // In finishWithText() inChunk_ is off, so a cancellation made by onDelta ends the read right
    // there; no further delta may follow.
    if (ended_) return;
  }
}

void LocalLlmRead::onFinished() {
  if (ended_ || !reply_) return;
  connectTimer_.reset();
  // Bytes can still be unread when the reply finishes; they are taken first so that the last
  // deltas, or the error body, are not lost.
  if (reply_->bytesAvailable() > 0) onReadyRead();
  if (ended_) return;
  const QNetworkReply::NetworkError code = reply_->error();
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Checked before the network error, because Qt also reports a status such as 404 as an error,
  // and that branch would lose the body with the server's own explanation.
  if (status.isValid() && isErrorStatus()) {
    LocalLlmError error;
    error.kind = LocalLlmError::Kind::response;
    error.status = status.toInt();
    error.reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    error.body = errorBody_;
    error.message = reply_->errorString();
    fail(error);
    return;
  }
  if (code != QNetworkReply::NoError) {
    LocalLlmError error;
    error.message = reply_->errorString();
    switch (code) {
    case QNetworkReply::TimeoutError:
      error.kind = LocalLlmError::Kind::connectTimeout;
      break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
      error.kind = LocalLlmError::Kind::connection;
      break;
    default:
      error.kind = LocalLlmError::Kind::other;
      break;
    }
    fail(error);
    return;
  }
  finishWithText();
}

void LocalLlmRead::onCancelled() {
  if (ended_) return;
  if (inChunk_) {
    cancelledInChunk_ = true;
    return;
  }
  if (betweenChunks_) {
    finishWithText();
    return;
  }
  // Cancelled while waiting for the server: text already received is still delivered through
  // onDone, but with none there is no callback at all, just ended().
  dropReply();
  core::writeLog(QStringLiteral("LocalLlmService: inference cancelled for session=") + sessionId_);
  ended_ = true;
  if (!text_.isEmpty() && callbacks_.onDone) callbacks_.onDone(text_);
  end();
}

void LocalLlmRead::onConnectTimeout() {
  if (ended_ || connected_) return;
  LocalLlmError error;
  error.kind = LocalLlmError::Kind::connectTimeout;
  fail(error);
}

void LocalLlmRead::dropReply() {
  connectTimer_.reset();
  if (!reply_) return;
  // abort() makes the reply emit finished(). Still connected, that would enter onFinished() and
  // report the read's own stop as an error.
  QObject::disconnect(reply_, nullptr, this, nullptr);
  reply_->abort();
  reply_->deleteLater();
  reply_ = nullptr;
}

void LocalLlmRead::finishWithText() {
  dropReply();
  // A stream may end without a final "\n", so the splitter's remaining line can still hold a
  // delta. If a cancellation cut that line short, its JSON does not parse and it adds nothing.
  const QStringList last = splitter_.close();
  if (splitter_.hasError()) {
    failUnexpected(splitter_.error());
    return;
  }
  takeLines(last);
  if (ended_) return;
  ended_ = true;
  if (callbacks_.onDone) callbacks_.onDone(text_);
  end();
}

void LocalLlmRead::fail(const LocalLlmError& error) {
  dropReply();
  ended_ = true;
  const QString text = describeLocalLlmError(error);
  core::writeLog(QStringLiteral("LocalLlmService: error for session=") + sessionId_ +
                 QStringLiteral(": ") + text);
  if (callbacks_.onError) callbacks_.onError(text);
  end();
}

// Takes the splitter's text as it is, where fail() has describeLocalLlmError() word a
// LocalLlmError.
void LocalLlmRead::failUnexpected(const QString& text) {
  dropReply();
  ended_ = true;
  core::writeLog(QStringLiteral("LocalLlmService: unexpected error for session=") + sessionId_ +
                 QStringLiteral(": ") + text);
  if (callbacks_.onError) callbacks_.onError(text);
  end();
}

void LocalLlmRead::end() {
  Q_EMIT ended();
}

} // namespace yorb::agentrun
