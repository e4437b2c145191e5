/*
 * Words the time-out message with the limit in seconds: 2500 ms reads "2.5s".
 */
#include "core/startup/InitStep.h"

namespace yorb::core {

QString initStepTimeoutMessage(const QString& name, int limitMs) {
  return QStringLiteral("Initialization timeout in %1 after %2s")
      .arg(name, QString::number(limitMs / 1000.0));
}

} // namespace yorb::core
