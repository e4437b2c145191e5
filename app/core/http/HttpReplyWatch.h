#pragma once

#include "core/http/HttpTypes.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QSaveFile;

namespace yorb::http {

// Errors that only restate an HTTP status the reply carries (4xx and 5xx). Qt files 400 and 418
// under ProtocolInvalidOperationError and 407 under ProxyAuthenticationRequiredError.
bool isHttpStatusError(QNetworkReply::NetworkError error);

// Where a reply's body goes as it arrives.
struct ReplyBodyPlan {
  qint64 memoryLimit = 0; // bytes held in memory at most; 0: no limit
  QString saveTo;         // the body of an accepted status goes to this file...
  qint64 fileLimit = 0;   // ...up to this many bytes; 0: no limit
  std::function<bool(int status)> accepts;
};

// Watches one reply for the three time limits, the cancel token and the body's limit, and takes
// the body in as it arrives (into one buffer, sized from Content-Length when it is known, or into
// the file), so that Qt never holds more than what one turn of the event loop brings. A limit or
// a cancellation aborts the reply later in the event loop (never from inside one of its signals,
// since the abort resumes the waiting request at once), and remembers why.
class HttpReplyWatch {
public:
  HttpReplyWatch(QNetworkReply* reply, const HttpRequestOptions& options, bool hasBody,
                 ReplyBodyPlan plan);
  ~HttpReplyWatch();
  HttpReplyWatch(const HttpReplyWatch&) = delete;
  HttpReplyWatch& operator=(const HttpReplyWatch&) = delete;

  std::optional<HttpErrorKind> abortedAs() const { return abortedAs_; }
  // Why it aborted, when a time limit or the cancel token do not say it.
  const QString& abortMessage() const { return abortMessage_; }

  // Once the reply has finished: what is left is read, then the body held in memory is handed
  // over (empty when it went to the file).
  QByteArray takeBody();
  bool savingToFile() const { return file_ != nullptr; }
  // After takeBody: why the body is shorter than the length its reply announced; empty when it
  // is whole. Qt ends a reply whose connection closed early as a whole one at times.
  QString shortBodyError() const;
  // Puts the complete file in place; false with `error` when it cannot be written.
  bool commitFile(QString* error);

private:
  enum class Phase { connecting, sending, receiving };

  void connected();
  void sent();
  void received();
  void chooseSink();
  void readAvailable();
  void abortAs(HttpErrorKind kind, QString message = {});

  QPointer<QNetworkReply> reply_;
  bool hasBody_;
  int connectMs_;
  int sendMs_;
  int receiveMs_;
  Phase phase_ = Phase::connecting;
  std::optional<HttpErrorKind> abortedAs_;
  QString abortMessage_;
  ReplyBodyPlan plan_;
  bool sinkChosen_ = false;
  qint64 limit_ = 0;
  qint64 taken_ = 0;
  QByteArray body_;
  std::unique_ptr<QSaveFile> file_;
  QTimer connectTimer_;
  QTimer sendTimer_;
  QTimer receiveTimer_;
  QObject context_; // declared last: its connections go first
};

} // namespace yorb::http
