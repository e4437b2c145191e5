#pragma once

// MePageController: the controller of the me page, the fifth home tab. Until that area is built
// this is its inert stand-in: the route's binding registers it, so the route creates it and closes
// it already, and it does nothing else.

#include <QObject>

namespace yorb::settings {

class MePageController : public QObject {
  Q_OBJECT
public:
  explicit MePageController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::settings
