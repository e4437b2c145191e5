#pragma once

// PushTapHandler: opens the chat of a tapped push notification. Until that area is built this is
// its inert stand-in: start-up registers it under its name, so the order and the failure rules of
// the registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::core {

class PushTapHandler : public QObject {
  Q_OBJECT
public:
  explicit PushTapHandler(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::core
