/*
 * Tries to open the profile's store on every call, even after a failure, and logs a failure only
 * the first time for each distinct `what`.
 */
#include "core/prefs/PreferenceStoreWarning.h"

#include "core/log/Log.h"

#include <QSet>

namespace yorb::core {

std::shared_ptr<Preferences> openPreferencesOrWarnOnce(const QString& what) {
  static QSet<QString> warned;
  Preferences::Opened opened = Preferences::open(Preferences::Scope::profile);
  if (!opened.store && !warned.contains(what)) {
    warned.insert(what);
    writeLog(QStringLiteral("⚠️ Preference store unavailable, %1 skipped: %2")
                 .arg(what, opened.error));
  }
  return opened.store;
}

} // namespace yorb::core
