/*
 * Starts a program as a detached process through QProcess and turns the result into an Outcome.
 */
#include "core/profile/ProcessSpawner.h"

#include <QProcess>

namespace yorb::core {

Outcome<void> DetachedProcessSpawner::startDetached(const QString& program,
                                                    const QStringList& arguments,
                                                    const QProcessEnvironment& environment) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setProcessEnvironment(environment);
  // The child reads from the null device and so does not share this process's standard input.
  process.setStandardInputFile(QProcess::nullDevice());
  if (!process.startDetached()) {
    return Outcome<void>::failure(QStringLiteral("Failed to start ") + program +
                                  QStringLiteral(": ") + process.errorString());
  }
  // Success says the program was started, not that it keeps running.
  return Outcome<void>::success();
}

} // namespace yorb::core
