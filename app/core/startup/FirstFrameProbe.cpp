#include "core/startup/FirstFrameProbe.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include <sys/resource.h>

namespace yorb::core {

namespace {

QByteArray statusField(const QByteArray& status, const QByteArray& name) {
  for (const QByteArray& line : status.split('\n'))
    if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').value(0);
  return QByteArrayLiteral("0");
}

// The processor time the process has spent so far, user and system: on a busy machine it tells
// the start's own cost apart from the time spent waiting for a processor.
long long processorMicroseconds() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

// To a tenth: the kernel keeps the total to the nanosecond, and a step of the start that is cut
// shows as less than a whole millisecond.
QByteArray milliseconds(long long micros) {
  return QByteArray::number(double(micros) / 1000.0, 'f', 1);
}

long long& mainEnteredMicroseconds() {
  static long long micros = -1;
  return micros;
}

} // namespace

void noteMainEntered() {
  if (qEnvironmentVariableIsSet(kFirstFrameProbeVariable))
    mainEnteredMicroseconds() = processorMicroseconds();
}

QByteArray firstFrameProbeLine() {
  QFile file(QStringLiteral("/proc/self/status"));
  const QByteArray status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  QByteArray line = QByteArrayLiteral("first_frame rss_kb=") + statusField(status, "VmRSS:") +
                    QByteArrayLiteral(" hwm_kb=") + statusField(status, "VmHWM:") +
                    QByteArrayLiteral(" cpu_ms=") + milliseconds(processorMicroseconds());
  if (mainEnteredMicroseconds() >= 0)
    line += QByteArrayLiteral(" main_cpu_ms=") + milliseconds(mainEnteredMicroseconds());
  return line + '\n';
}

bool reportFirstFrameIfProbed() {
  if (!qEnvironmentVariableIsSet(kFirstFrameProbeVariable)) return false;
  const QByteArray line = firstFrameProbeLine();
  std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
  std::fflush(stdout);
  QCoreApplication::quit();
  return true;
}

} // namespace yorb::core
