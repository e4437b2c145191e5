#include "core/startup/FirstFrameProbe.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace yorb::core {

namespace {

QByteArray statusField(const QByteArray& status, const QByteArray& name) {
  for (const QByteArray& line : status.split('\n'))
    if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').value(0);
  return QByteArrayLiteral("0");
}

} // namespace

QByteArray firstFrameProbeLine() {
  QFile file(QStringLiteral("/proc/self/status"));
  const QByteArray status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  return QByteArrayLiteral("first_frame rss_kb=") + statusField(status, "VmRSS:") +
         QByteArrayLiteral(" hwm_kb=") + statusField(status, "VmHWM:") + '\n';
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
