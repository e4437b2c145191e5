#pragma once

// GroupInviteController: the controller of the group invite page. Until that area is built this is
// its inert stand-in: the route's binding registers it, so the route creates it and closes it
// already, and it does nothing else.

#include <QObject>

namespace yorb::contacts {

class GroupInviteController : public QObject {
  Q_OBJECT
public:
  explicit GroupInviteController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::contacts
