#pragma once

// One running request of LocalLlmService: reads the reply as it arrives, hands each delta on and
// ends with one done or error (or, cancelled while waiting, with what a cancellation allows).
// Emits ended() once, after its last callback.

#include "agentrun/LocalLlmService.h"
#include "agentrun/SseLineSplitter.h"

#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace yorb::agentrun {

class LocalLlmRead : public QObject {
  Q_OBJECT
public:
  struct Callbacks {
    LocalLlmService::TextCallback onDelta;
    LocalLlmService::TextCallback onError;
    LocalLlmService::TextCallback onDone;
  };

  LocalLlmRead(QNetworkReply* reply, http::CancelToken token, core::TimerSource& timers,
               Callbacks callbacks, QString sessionId, QObject* parent = nullptr);
  ~LocalLlmRead() override;

  bool hasEnded() const { return ended_; }

Q_SIGNALS:
  void ended();

private:
  void onConnected();
  void onReadyRead();
  void onFinished();
  void onCancelled();
  void onConnectTimeout();

  bool isErrorStatus() const;
  void takeLines(const QStringList& lines);
  // Stops the reply without letting it report anything more.
  void dropReply();
  void finishWithText();
  void fail(const LocalLlmError& error);
  void failUnexpected(const QString& text);
  void end();

  QPointer<QNetworkReply> reply_;
  http::CancelToken token_;
  Callbacks callbacks_;
  QString sessionId_;
  SseLineSplitter splitter_;
  QString text_;
  QByteArray errorBody_;
  // Owns the connect time-out: deleting it cancels the timer.
  std::unique_ptr<QObject> connectTimer_;
  bool connected_ = false;
  bool ended_ = false;
  // A chunk is being handed on, or the loop has not turned since: a cancellation there ends with
  // the text so far.
  bool inChunk_ = false;
  bool betweenChunks_ = false;
  bool cancelledInChunk_ = false;
};

} // namespace yorb::agentrun
