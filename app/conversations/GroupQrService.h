#pragma once

// GroupQrService: resolves and creates group QR codes. Until that area is built this is its inert
// stand-in: start-up registers it under its name, so the order and the failure rules of the
// registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::conversations {

class GroupQrService : public QObject {
  Q_OBJECT
public:
  explicit GroupQrService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::conversations
