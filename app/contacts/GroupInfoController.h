#pragma once

// GroupInfoController: the controller of the group info page. Until that area is built this is its
// inert stand-in: the route's binding registers it, so the route creates it and closes it already,
// and it does nothing else.

#include <QObject>

namespace yorb::contacts {

class GroupInfoController : public QObject {
  Q_OBJECT
public:
  explicit GroupInfoController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::contacts
