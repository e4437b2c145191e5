#include "core/profile/DeviceId.h"

#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"

#include <QUuid>

namespace yorb::core {

QString loadOrCreateDeviceId(Preferences& preferences) {
  const QString key = QString::fromLatin1(kDeviceIdentityKey);
  if (const auto stored = preferences.getString(key); stored && !text::isBlank(*stored)) {
    return *stored;
  }
  // The service knows desktop clients by this platform prefix.
  const QString id = QStringLiteral("macOS_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  preferences.setString(key, id);
  return id;
}

} // namespace yorb::core
