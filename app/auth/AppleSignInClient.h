#pragma once

// AppleSignInClient: the Apple sign-in client of the sign-in screen. Until that area is built this
// is its inert stand-in: the route's binding registers it, so the route creates it and closes it
// already, and it does nothing else.

#include <QObject>

namespace yorb::auth {

class AppleSignInClient : public QObject {
  Q_OBJECT
public:
  explicit AppleSignInClient(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::auth
