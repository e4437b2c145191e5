#pragma once

// The process-wide log: every line of the application goes through one hook, which writes to
// standard error. In release builds the library's main installs the silent hook right after the
// profile guard, so that in a normal run only the guard's lines are written.

#include <QString>
#include <QtGlobal>

#include <functional>

namespace yorb::core {

using LogHook = std::function<void(const QString& line)>;

// Writes one line through the current hook, with secrets masked first. Safe from any thread.
void writeLog(const QString& line);

// Replaces the hook; an empty hook restores the build's default.
void setLogHook(LogHook hook);
void installSilentLogHook();

// Routes qDebug/qInfo/qWarning/qCritical/qFatal through the hook; gives the previous handler.
QtMessageHandler installQtLogHandler();

// Masks the values of bearer tokens and of password, token, secret, key and code fields
// ("password=…", "\"access_token\":\"…\"", "Authorization: Bearer …"): a safety net behind the rule
// that call sites never pass a secret to the log.
QString redactSecrets(const QString& line);

} // namespace yorb::core
