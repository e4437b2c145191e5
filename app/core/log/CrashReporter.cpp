/*
 * Writes crash reports as ordinary log lines and keeps the process-wide reporter in one slot. The
 * slot starts with a log-backed reporter and install() never leaves it empty, so current() can
 * dereference it unchecked.
 */
#include "core/log/CrashReporter.h"

#include "core/log/Log.h"

namespace yorb::core {

namespace {

const char* levelName(CrashReporter::Level level) {
  switch (level) {
  case CrashReporter::Level::debug:
    return "debug";
  case CrashReporter::Level::info:
    return "info";
  case CrashReporter::Level::warning:
    return "warning";
  case CrashReporter::Level::error:
    return "error";
  case CrashReporter::Level::fatal:
    return "fatal";
  }
  return "info";
}

std::unique_ptr<CrashReporter>& slot() {
  // Never destroyed, so late reports at exit still find a reporter.
  static auto* reporter = new std::unique_ptr<CrashReporter>(std::make_unique<LogCrashReporter>());
  return *reporter;
}

} // namespace

CrashReporter& CrashReporter::current() {
  return *slot();
}

void CrashReporter::install(std::unique_ptr<CrashReporter> reporter) {
  // Assigning destroys the previous reporter, so a reference taken from current() must not be kept
  // across this call.
  slot() = reporter ? std::move(reporter) : std::make_unique<LogCrashReporter>();
}

void LogCrashReporter::addBreadcrumb(const QString& category, const QString& message) {
  writeLog(QStringLiteral("🍞 [%1] %2").arg(category, message));
}

void LogCrashReporter::captureMessage(const QString& message, Level level) {
  writeLog(QStringLiteral("[report:%1] %2").arg(QLatin1String(levelName(level)), message));
}

void LogCrashReporter::captureException(const QString& error, const QString& stackTrace) {
  writeLog(QStringLiteral("[report:exception] ") + error);
  // The trace goes out in a second writeLog call, so lines from other threads may fall between the
  // two.
  if (!stackTrace.isEmpty()) writeLog(stackTrace);
}

} // namespace yorb::core
