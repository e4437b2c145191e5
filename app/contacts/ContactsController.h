#pragma once

// ContactsController: the controller of the contacts tab and the add-friend dialog. Until that area
// is built this is its inert stand-in: the route's binding registers it, so the route creates it
// and closes it already, and it does nothing else.

#include <QObject>

namespace yorb::contacts {

class ContactsController : public QObject {
  Q_OBJECT
public:
  explicit ContactsController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::contacts
