#pragma once

// Child processes the connector controller runs: shell commands ("bash -lc …"), a program run
// directly ("which brew"), long install commands whose output streams while they run, and the
// look-up of a program in PATH.

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::connector {

struct ProcessResult {
  int exitCode = -1;
  QString standardOutput;
  QString standardError;
};

// A result; a failure when the program could not be started or did not end within its limit
// (timedOut()).
using ProcessOutcome = core::Outcome<ProcessResult>;

// One chunk of standard output or standard error, decoded as UTF-8, in arrival order.
using ProcessOutputSink = std::function<void(const QString& chunk)>;

class ProcessRunner {
public:
  virtual ~ProcessRunner() = default;

  // Runs `program` with `arguments` and collects its exit code and output. Past `timeoutMs` the
  // wait fails with a time-out and the child is stopped (SIGTERM, then SIGKILL 2 s later).
  virtual core::Task<ProcessOutcome> run(QString program, QStringList arguments, int timeoutMs) = 0;

  // run(), handing every chunk of output to `onOutput` as it arrives (the result's texts then
  // stay empty).
  virtual core::Task<ProcessOutcome> stream(QString program, QStringList arguments, int timeoutMs,
                                            ProcessOutputSink onOutput) = 0;

  // The absolute path of the executable `name` in the folders of PATH, then in the user's own
  // program folders, npm's configured global one and those of nvm's Node.js versions; empty
  // when none has it. Runs no process: a login shell costs more than the whole look-up.
  virtual QString findProgram(const QString& name) = 0;
};

// The runner of the real machine, on QProcess, in the application's environment (or the one
// given).
class SystemProcessRunner final : public ProcessRunner {
public:
  static constexpr int kKillGraceMs = 2000;

  explicit SystemProcessRunner(std::optional<QProcessEnvironment> environment = std::nullopt);

  core::Task<ProcessOutcome> run(QString program, QStringList arguments, int timeoutMs) override;
  core::Task<ProcessOutcome> stream(QString program, QStringList arguments, int timeoutMs,
                                    ProcessOutputSink onOutput) override;
  QString findProgram(const QString& name) override;

private:
  core::Task<ProcessOutcome> execute(QString program, QStringList arguments, int timeoutMs,
                                     ProcessOutputSink onOutput);

  std::optional<QProcessEnvironment> environment_;
};

} // namespace yorb::connector
