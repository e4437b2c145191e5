#pragma once

// SessionFavoritesController: the controller of the favorite sessions page, over the user's
// favorites service. Until that area is built this is its inert stand-in: the route's binding
// registers it, so the route creates it and closes it already, and it does nothing else.

#include "conversations/UserSessionFavoriteService.h"

#include <QObject>
#include <QPointer>

namespace yorb::conversations {

class SessionFavoritesController : public QObject {
  Q_OBJECT
public:
  explicit SessionFavoritesController(UserSessionFavoriteService* favorites,
                                      QObject* parent = nullptr)
      : QObject(parent), favorites_(favorites) {}

  UserSessionFavoriteService* favorites() const { return favorites_; }

private:
  QPointer<UserSessionFavoriteService> favorites_;
};

} // namespace yorb::conversations
