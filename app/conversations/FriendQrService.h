#pragma once

// FriendQrService: resolves and creates friend QR codes. Until that area is built this is its inert
// stand-in: start-up registers it under its name, so the order and the failure rules of the
// registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::conversations {

class FriendQrService : public QObject {
  Q_OBJECT
public:
  explicit FriendQrService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::conversations
