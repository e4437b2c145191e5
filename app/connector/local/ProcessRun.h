#pragma once

// One child process of SystemProcessRunner: its output, its end, and its time limit. It deletes
// itself once the child has stopped and its end was announced, so a caller that stops waiting
// leaves nothing behind.

#include "connector/local/ProcessRunner.h"

#include <QObject>
#include <QProcess>
#include <QStringDecoder>

namespace yorb::connector {

class ProcessRun : public QObject {
  Q_OBJECT
public:
  ProcessRun(QString program, QStringList arguments, int timeoutMs,
             std::optional<QProcessEnvironment> environment, ProcessOutputSink onOutput);

  // Starts the child; ended() may already have been emitted when this returns (no such program).
  void start();
  bool hasEnded() const { return ended_; }
  // What the run came to; valid once ended.
  ProcessOutcome outcome() const;

Q_SIGNALS:
  void ended();

private:
  void read(QProcess::ProcessChannel channel);
  void finish(ProcessOutcome outcome);
  void timeOut();
  void deleteWhenStopped();

  QString program_;
  QStringList arguments_;
  int timeoutMs_;
  ProcessOutputSink onOutput_;
  QProcess* process_;
  QStringDecoder outDecoder_{QStringDecoder::Utf8};
  QStringDecoder errDecoder_{QStringDecoder::Utf8};
  QString out_;
  QString err_;
  bool ended_ = false;
  ProcessOutcome outcome_;
};

} // namespace yorb::connector
