#include "core/log/Log.h"

#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <mutex>

namespace yorb::core {

namespace {

void writeToStderr(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Every build starts writing, so that the profile guard's lines reach standard error; release
// builds are silenced by the library's main right after the guard. Null means silent, so a
// silenced log does not even mask the line.
std::shared_ptr<const LogHook> defaultHook() {
  return std::make_shared<const LogHook>(writeToStderr);
}

struct HookState {
  std::mutex mutex;
  std::shared_ptr<const LogHook> hook = defaultHook();
};

HookState& state() {
  // Never destroyed: lines may still be written while static objects go away at exit.
  static auto* s = new HookState;
  return *s;
}

std::shared_ptr<const LogHook> currentHook() {
  HookState& s = state();
  std::lock_guard lock(s.mutex);
  return s.hook;
}

// Lines are written as their callers wrote them, whatever their level: the texts of the log are
// the application's own, and a level prefix would change how they begin.
void qtMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Fatal messages end the process; they must reach standard error even when the log is silent.
  if (type == QtFatalMsg && !currentHook()) {
    writeToStderr(redactSecrets(message));
    return;
  }
  writeLog(message);
}

void replaceHook(std::shared_ptr<const LogHook> next) {
  HookState& s = state();
  std::lock_guard lock(s.mutex);
  s.hook = std::move(next);
}

} // namespace

void writeLog(const QString& line) {
  if (const auto hook = currentHook()) (*hook)(redactSecrets(line));
}

void setLogHook(LogHook hook) {
  replaceHook(hook ? std::make_shared<const LogHook>(std::move(hook)) : defaultHook());
}

void installSilentLogHook() {
  replaceHook(nullptr);
}

QtMessageHandler installQtLogHandler() {
  return qInstallMessageHandler(qtMessageHandler);
}

QString redactSecrets(const QString& line) {
  static const QRegularExpression bearer(QStringLiteral(R"((\bBearer\s+)[A-Za-z0-9._~+/=-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  // A field name ending in one of the secret words, then ':' or '=', then a quoted or bare value.
  static const QRegularExpression field(
      QStringLiteral(R"(((?:password|passwd|token|secret|api_?key|relay_?key|sms_?code|)"
                     R"(verify_?code|verification_?code|captcha_?code|auth_?code)"
                     R"()["']?\s*[:=]\s*)("[^"]*"|'[^']*'|[^\s,;&}\]"']+))"),
      QRegularExpression::CaseInsensitiveOption);
  if (!line.contains(QLatin1String("earer"), Qt::CaseInsensitive) &&
      !line.contains(QLatin1Char('=')) && !line.contains(QLatin1Char(':')))
    return line;
  QString out = line;
  out.replace(bearer, QStringLiteral("\\1***"));
  QString result;
  qsizetype last = 0;
  auto it = field.globalMatch(out);
  while (it.hasNext()) {
    const auto m = it.next();
    const QString value = m.captured(2);
    result += QStringView(out).mid(last, m.capturedStart(2) - last);
    const QChar q = value.isEmpty() ? QChar() : value.front();
    if (q == QLatin1Char('"') || q == QLatin1Char('\''))
      result += q + QStringLiteral("***") + q;
    else
      result += QStringLiteral("***");
    last = m.capturedEnd(2);
  }
  if (last == 0) return out;
  result += QStringView(out).mid(last);
  return result;
}

} // namespace yorb::core
