#pragma once

// The crash-report service of the platform. There is none on this desktop, so the stand-in writes
// what it receives to the log; tests install a fake.

#include <QString>
#include <QVariantMap>

#include <memory>

namespace yorb::core {

class CrashReporter {
public:
  enum class Level { debug, info, warning, error, fatal };

  // A breadcrumb with its data, level and time; a reporter that keeps only the text gets the
  // category and the message.
  struct Breadcrumb {
    QString message;
    QString category;
    QVariantMap data;
    Level level = Level::info;
    qint64 timestampMs = 0;
  };

  virtual ~CrashReporter() = default;
  virtual void addBreadcrumb(const QString& category, const QString& message) = 0;
  virtual void recordBreadcrumb(const Breadcrumb& crumb) {
    addBreadcrumb(crumb.category, crumb.message);
  }
  virtual void captureMessage(const QString& message, Level level) = 0;
  virtual void captureException(const QString& error, const QString& stackTrace) = 0;

  // The process-wide reporter; the log-backed one until another is installed.
  static CrashReporter& current();
  // Installs a reporter (null restores the log-backed one).
  static void install(std::unique_ptr<CrashReporter> reporter);
};

class LogCrashReporter final : public CrashReporter {
public:
  void addBreadcrumb(const QString& category, const QString& message) override;
  void captureMessage(const QString& message, Level level) override;
  void captureException(const QString& error, const QString& stackTrace) override;
};

} // namespace yorb::core
