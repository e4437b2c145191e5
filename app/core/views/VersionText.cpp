/*
 * Formats a label from the application's version and build number, which come from
 * QCoreApplication and from macros set at compile time; the asynchronous loader keeps one task and
 * hands it to its callers.
 */
#include "core/views/VersionText.h"

#include "core/text/TextTrim.h"

#include <QCoreApplication>

#ifndef YORB_APP_VERSION
#define YORB_APP_VERSION ""
#endif
#ifndef YORB_BUILD_NUMBER
#define YORB_BUILD_NUMBER ""
#endif

namespace yorb::core {

QString formatVersionText(const QString& build, const QString& version) {
  const QString v = text::trimmed(version);
  if (v.isEmpty()) return QStringLiteral("--");
  QString b = text::trimmed(build);
  if (b.isEmpty()) return v;
  bool isInteger = false;
  const qlonglong number = b.toLongLong(&isInteger);
  // The remainder is printed as a number, so leading zeros go: 2000 gives "0". A build of "0999"
  // is not above 999 and keeps its zero.
  if (isInteger && number > 999) b = QString::number(number % 1000);
  return v + QStringLiteral(" (") + b + u')';
}

AppPackageInfo appPackageInfo() {
  AppPackageInfo info;
  info.version = QCoreApplication::applicationVersion();
  if (text::isBlank(info.version)) info.version = QStringLiteral(YORB_APP_VERSION);
  info.buildNumber = QStringLiteral(YORB_BUILD_NUMBER);
  return info;
}

namespace {
Task<QString> readVersionText() {
  const AppPackageInfo info = appPackageInfo();
  co_return formatVersionText(info.buildNumber, info.version);
}
} // namespace

Task<QString> loadAppVersionText() {
  // Every caller shares the one read.
  static const Task<QString> text = readVersionText();
  return text;
}

} // namespace yorb::core
