#pragma once

// Waiting for a stand-in process to say it listens.

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>

#include <optional>

namespace yorb::test {

// Reads the process's output, a line at a time, until a line matches `pattern`: its match, or
// none once the process has ended without printing one. There is no deadline: on a machine busy
// with other builds and tests a start may take long, and only an exit says that the line will not
// come (the test runner's timeout bounds a process that hangs). `seen` collects what was read.
std::optional<QRegularExpressionMatch>
awaitOutputLine(QProcess& process, const QRegularExpression& pattern, QByteArray* seen = nullptr);

} // namespace yorb::test
