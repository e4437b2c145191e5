#pragma once

// UserSettingsService: the user's chat settings kept on the server. Until that area is built this
// is its inert stand-in: it holds nothing yet, so its reset has nothing to clear. Sign-out finds it
// in the registry and resets it.

#include <QObject>

namespace yorb::settings {

class UserSettingsService : public QObject {
  Q_OBJECT
public:
  explicit UserSettingsService(QObject* parent = nullptr) : QObject(parent) {}

  // Forgets what the signed-in user's session loaded; synchronous.
  void resetToDefaults() { Q_EMIT stateReset(); }

Q_SIGNALS:
  void stateReset();
};

} // namespace yorb::settings
