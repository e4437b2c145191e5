#pragma once

// FriendService: the friend and friend-request lists and their sync. Until that area is built this
// is its inert stand-in: it holds nothing yet, so its reset has nothing to clear. Sign-out finds it
// in the registry and resets it.

#include <QObject>

namespace yorb::contacts {

class FriendService : public QObject {
  Q_OBJECT
public:
  explicit FriendService(QObject* parent = nullptr) : QObject(parent) {}

  // Forgets what the signed-in user's session loaded; synchronous.
  void resetState() { Q_EMIT stateReset(); }

Q_SIGNALS:
  void stateReset();
};

} // namespace yorb::contacts
