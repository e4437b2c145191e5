#include "connector/local/ProcessRunner.h"

#include "connector/local/NpmRegistryConfig.h"
#include "connector/local/ProcessRun.h"
#include "core/async/Awaiters.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimer>

namespace yorb::connector {

ProcessRun::ProcessRun(QString program, QStringList arguments, int timeoutMs,
                       std::optional<QProcessEnvironment> environment, ProcessOutputSink onOutput)
    : program_(std::move(program)), arguments_(std::move(arguments)),
      timeoutMs_(timeoutMs < 0 ? 0 : timeoutMs), onOutput_(std::move(onOutput)),
      process_(new QProcess(this)) {
  if (environment) process_->setProcessEnvironment(*environment);
  // The child reads nothing from us; an open pipe would keep a child waiting for input.
  process_->setStandardInputFile(QProcess::nullDevice());
  connect(process_, &QProcess::readyReadStandardOutput, this,
          [this] { read(QProcess::StandardOutput); });
  connect(process_, &QProcess::readyReadStandardError, this,
          [this] { read(QProcess::StandardError); });
  connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    read(QProcess::StandardOutput);
    read(QProcess::StandardError);
    ProcessResult result;
    // A child ended by a signal has no exit code of its own.
    result.exitCode = status == QProcess::NormalExit ? exitCode : -1;
    result.standardOutput = out_;
    result.standardError = err_;
    finish(ProcessOutcome::success(std::move(result)));
    deleteWhenStopped();
  });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    finish(ProcessOutcome::failure(
        QStringLiteral("Cannot start %1: %2").arg(program_, process_->errorString())));
    deleteWhenStopped();
  });
}

void ProcessRun::start() {
  QTimer::singleShot(timeoutMs_, this, [this] { timeOut(); });
  process_->start(program_, arguments_);
}

ProcessOutcome ProcessRun::outcome() const {
  return outcome_;
}

void ProcessRun::read(QProcess::ProcessChannel channel) {
  if (ended_) return;
  process_->setReadChannel(channel);
  const QByteArray bytes = process_->readAll();
  if (bytes.isEmpty()) return;
  const bool isOut = channel == QProcess::StandardOutput;
  const QString chunk = (isOut ? outDecoder_ : errDecoder_).decode(bytes);
  if (chunk.isEmpty()) return;
  if (onOutput_)
    onOutput_(chunk);
  else
    (isOut ? out_ : err_) += chunk;
}

void ProcessRun::finish(ProcessOutcome outcome) {
  if (ended_) return;
  ended_ = true;
  outcome_ = std::move(outcome);
  emit ended();
}

void ProcessRun::timeOut() {
  if (ended_) return;
  const QString command = (QStringList{program_} + arguments_).join(u' ');
  finish(ProcessOutcome::timeout(
      QStringLiteral("\"%1\" did not finish within %2 s").arg(command).arg(timeoutMs_ / 1000.0),
      timeoutMs_));
  // Stopped, so that a command that hangs does not pile up with every later run of it.
  if (process_->state() == QProcess::NotRunning) {
    deleteWhenStopped();
    return;
  }
  process_->terminate();
  QTimer::singleShot(SystemProcessRunner::kKillGraceMs, process_, [process = process_] {
    if (process->state() != QProcess::NotRunning) process->kill();
  });
}

void ProcessRun::deleteWhenStopped() {
  if (ended_ && process_->state() == QProcess::NotRunning) deleteLater();
}

SystemProcessRunner::SystemProcessRunner(std::optional<QProcessEnvironment> environment)
    : environment_(std::move(environment)) {}

core::Task<ProcessOutcome> SystemProcessRunner::run(QString program, QStringList arguments,
                                                    int timeoutMs) {
  return execute(std::move(program), std::move(arguments), timeoutMs, {});
}

core::Task<ProcessOutcome> SystemProcessRunner::stream(QString program, QStringList arguments,
                                                       int timeoutMs, ProcessOutputSink onOutput) {
  return execute(std::move(program), std::move(arguments), timeoutMs, std::move(onOutput));
}

QString SystemProcessRunner::findProgram(const QString& name) {
  // The environment the children get, so that what is found here is what a start runs.
  const QProcessEnvironment env = environment_.value_or(QProcessEnvironment::systemEnvironment());
  QStringList directories =
      env.value(QStringLiteral("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
  // What a login shell's profile usually adds for the user, which a program started from the
  // desktop does not inherit.
  const QString home = env.value(QStringLiteral("HOME"));
  if (!home.isEmpty())
    directories << home + QStringLiteral("/bin") << home + QStringLiteral("/.local/bin");
  if (const QString npmBin = configuredNpmGlobalBin(env); !npmBin.isEmpty()) directories << npmBin;
  // Node.js versions installed with nvm, whose global programs only its shell script puts on PATH.
  QString nvm = env.value(QStringLiteral("NVM_DIR"));
  if (nvm.isEmpty() && !home.isEmpty()) nvm = home + QStringLiteral("/.nvm");
  if (!nvm.isEmpty())
    for (const QString& version :
         QDir(nvm + QStringLiteral("/versions/node")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      directories << nvm + QStringLiteral("/versions/node/") + version + QStringLiteral("/bin");
  // An empty list would make the look-up search the system's default folders.
  if (directories.isEmpty()) return QString();
  return QStandardPaths::findExecutable(name, directories);
}

core::Task<ProcessOutcome> SystemProcessRunner::execute(QString program, QStringList arguments,
                                                        int timeoutMs, ProcessOutputSink onOutput) {
  auto* run = new ProcessRun(std::move(program), std::move(arguments), timeoutMs, environment_,
                             std::move(onOutput));
  run->start();
  if (!run->hasEnded()) {
    const bool ended = co_await core::awaitSignal(run, &ProcessRun::ended);
    if (!ended) co_return ProcessOutcome::failure(QStringLiteral("The process run went away"));
  }
  // The run deletes itself later (deleteLater), never while this reads it.
  co_return run->outcome();
}

} // namespace yorb::connector
