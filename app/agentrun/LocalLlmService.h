#pragma once

// LocalLlmService: streamed chat completions from a model server on the user's machine (an
// OpenAI-compatible "/v1/chat/completions" read as server-sent events). One instance serves the
// process, with at most one request per session; a new request of a session cancels its previous
// one. The connection must be made within 10 s; once it is, the answer may stream for as long as
// the server keeps it open. Every callback runs on the UI event loop, all deltas of a request
// before its one done or error.

#include "core/async/Task.h"
#include "core/async/TimerSource.h"
#include "core/http/CancelToken.h"
#include "core/json/JsonReaders.h"

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace yorb::agentrun {

// An error of the HTTP client, as describeLocalLlmError reads it.
struct LocalLlmError {
  enum class Kind {
    connectTimeout, // no connection within the connect time-out (or the client's own time-out)
    connection,     // refused, unreachable, closed before an answer or while it streamed
    other,          // anything else before an answer
    response,       // the server answered with an error status
  };
  Kind kind = Kind::other;
  QString message; // the client's error text
  int status = 0;
  QString reason;
  QByteArray body;
};

// The short text the caller gets for an error.
QString describeLocalLlmError(const LocalLlmError& error);

class LocalLlmService : public QObject {
  Q_OBJECT
public:
  static constexpr int kConnectTimeoutMs = 10000;

  using TextCallback = std::function<void(const QString&)>;

  // `timers` runs the connect time-out.
  explicit LocalLlmService(core::TimerSource& timers = core::TimerSource::system(),
                           QObject* parent = nullptr);
  ~LocalLlmService() override;

  // The process's instance, made on first use.
  static LocalLlmService& instance();

  // Streams one completion; completes when the request has ended (done, error or cancelled).
  core::Task<void> start(QString endpoint, json::Json messages, QString modelName,
                         TextCallback onDelta, TextCallback onError, TextCallback onDone,
                         QString sessionId);
  // Cancels the session's running request, if any.
  void cancel(const QString& sessionId, const QString& reason);
  // Cancels every running request; their callbacks may still run as a cancellation allows.
  void cancelAll(const QString& reason);
  bool isRunning(const QString& sessionId) const { return running_.contains(sessionId); }

  // The delta of one event line, or none.
  static std::optional<QString> parseSseLine(QStringView line);
  // The endpoint, trimmed and without one trailing "/", followed by "/v1/chat/completions".
  static QString completionsUrl(const QString& endpoint);
  // An http or https URL whose host is "localhost" or a loopback address.
  static bool isLoopbackEndpoint(const QString& endpoint);

private:
  core::Task<void> streamCompletion(QString endpoint, json::Json messages, QString modelName,
                                    TextCallback onDelta, TextCallback onError, TextCallback onDone,
                                    QString sessionId);

  core::TimerSource& timers_;
  QNetworkAccessManager network_;
  QHash<QString, http::CancelToken> running_;
};

} // namespace yorb::agentrun
