#include "StandInProcess.h"

namespace yorb::test {

std::optional<QRegularExpressionMatch>
awaitOutputLine(QProcess& process, const QRegularExpression& pattern, QByteArray* seen) {
  for (;;) {
    while (process.canReadLine()) {
      const QByteArray line = process.readLine();
      if (seen) *seen += line;
      QRegularExpressionMatch m = pattern.match(QString::fromUtf8(line));
      if (m.hasMatch()) return m;
    }
    if (process.state() == QProcess::NotRunning) break;
    // False when no more output can come: the process ended, or closed its output, and then
    // only its end is left to wait for.
    if (!process.waitForReadyRead(-1) && process.state() != QProcess::NotRunning)
      process.waitForFinished(-1);
  }
  // A last line without its line break.
  if (seen) *seen += process.readAll();
  return std::nullopt;
}

} // namespace yorb::test
