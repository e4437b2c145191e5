#pragma once

// UserSessionFavoriteService: the favorite sessions of the signed-in user. Until that area is built
// this is its inert stand-in: the route's binding registers it, so the route creates it and closes
// it already, and it does nothing else.

#include <QObject>

namespace yorb::conversations {

class UserSessionFavoriteService : public QObject {
  Q_OBJECT
public:
  explicit UserSessionFavoriteService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::conversations
