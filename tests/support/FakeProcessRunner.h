#pragma once

// A process runner for tests: it answers each command line as it is told and records the calls.

#include "connector/local/ProcessRunner.h"
#include "core/async/TimerSource.h"
#include "core/async/TimerSourceDelay.h"

#include <QHash>
#include <QStringList>

namespace yorb::test {

// Answers "bash -lc <command>" by the command, anything else by "program arg…". A command
// without an answer exits 127, as on a machine without it. A look-up of a program in PATH is
// the command "PATH <name>": an answer that exits 0 finds it (at its output, when it has one).
class FakeProcessRunner : public connector::ProcessRunner {
public:
  struct Answer {
    int exitCode = 0;
    QString out;
    QString err;
    QString failure; // not empty: the run fails with this text
    bool timeout = false;
    int delayMs = 0;    // on the fake timers
    QStringList chunks; // handed to a streaming caller, in order
  };

  explicit FakeProcessRunner(core::TimerSource& timers) : timers_(timers) {}

  void answer(const QString& command, Answer a) { answers_.insert(command, std::move(a)); }
  void answerExit(const QString& command, int exitCode, const QString& out = {},
                  const QString& err = {}) {
    Answer a;
    a.exitCode = exitCode;
    a.out = out;
    a.err = err;
    answer(command, std::move(a));
  }
  int count(const QString& command) const { return int(calls.count(command)); }

  core::Task<connector::ProcessOutcome> run(QString program, QStringList arguments,
                                            int timeoutMs) override {
    return respond(key(program, arguments), timeoutMs, {});
  }
  core::Task<connector::ProcessOutcome> stream(QString program, QStringList arguments,
                                               int timeoutMs,
                                               connector::ProcessOutputSink onOutput) override {
    return respond(key(program, arguments), timeoutMs, std::move(onOutput));
  }

  QString findProgram(const QString& name) override {
    const QString command = QStringLiteral("PATH ") + name;
    calls.append(command);
    const auto it = answers_.constFind(command);
    if (it == answers_.cend() || it->exitCode != 0 || it->timeout || !it->failure.isEmpty())
      return QString();
    const QString at = it->out.trimmed();
    return at.isEmpty() ? QStringLiteral("/usr/local/bin/") + name : at;
  }

  QStringList calls;

private:
  static QString key(const QString& program, const QStringList& arguments) {
    if (program == u"bash" && arguments.size() == 2 && arguments[0] == u"-lc") return arguments[1];
    return (QStringList{program} + arguments).join(u' ');
  }

  core::Task<connector::ProcessOutcome> respond(QString command, int timeoutMs,
                                                connector::ProcessOutputSink sink) {
    calls.append(command);
    const Answer a = answers_.value(command, Answer{127, {}, QStringLiteral("not found"), {}});
    if (a.delayMs > 0) co_await core::delayOn(timers_, a.delayMs);
    if (sink)
      for (const QString& chunk : a.chunks)
        sink(chunk);
    if (a.timeout)
      co_return connector::ProcessOutcome::timeout(QStringLiteral("timed out"), timeoutMs);
    if (!a.failure.isEmpty()) co_return connector::ProcessOutcome::failure(a.failure);
    co_return connector::ProcessOutcome::success(
        connector::ProcessResult{a.exitCode, sink ? QString() : a.out, sink ? QString() : a.err});
  }

  core::TimerSource& timers_;
  QHash<QString, Answer> answers_;
};

} // namespace yorb::test
