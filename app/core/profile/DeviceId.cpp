/*
 * Gives the id that names this device to the service, read from the preference store or made on
 * first use.
 */
#include "core/profile/DeviceId.h"

#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"

#include <QUuid>

namespace yorb::core {

namespace {

// The service knows desktop clients by this platform prefix.
QString newDeviceId() {
  return QStringLiteral("macOS_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

QString loadOrCreateDeviceId(Preferences& preferences) {
  const QString key = QString::fromLatin1(kDeviceIdentityKey);
  if (const auto stored = preferences.getString(key); stored) {
    const QString id = text::trimmed(*stored);
    // A stored blank falls through and is overwritten by a new id.
    if (!id.isEmpty()) return id;
  }
  const QString id = newDeviceId();
  preferences.setString(key, id);
  return id;
}

QString loadOrCreateDeviceId(Preferences* preferences) {
  if (preferences) return loadOrCreateDeviceId(*preferences);
  // Built on the first call without a store and reused by later ones; it is not stored, so the
  // next run makes another.
  static const QString ephemeral = newDeviceId();
  return ephemeral;
}

} // namespace yorb::core
