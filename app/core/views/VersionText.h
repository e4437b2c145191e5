#pragma once

#include "core/async/Task.h"

#include <QString>

namespace yorb::core {

// "1.2.3 (456)": the version and the build number; a build above 999 shows its last three digits
// as a number (1005 -> 5), a build that is not an integer shows as it is, no build gives the
// version alone and no version gives "--".
QString formatVersionText(const QString& build, const QString& version);

// The running application's version text, read once per process; "--" when it cannot be read.
Task<QString> loadAppVersionText();

// What the version text is read from: the application's version and build number.
struct AppPackageInfo {
  QString version;
  QString buildNumber;
};
AppPackageInfo appPackageInfo();

} // namespace yorb::core
