#pragma once

// UserFavoritePathService: the user's favourite host paths on the service (add, list, delete
// under "/users/favorites/paths"). One is made for each picker that opens. No call fails to its
// caller: failures are logged under "[UserFavoritePathService][<operation>] " and give none, an
// empty list or false; a duplicate add (409) gives none silently.

#include "auth/FavoriteServiceBase.h"
#include "core/async/Task.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::connector {

struct FavoritePath {
  QString id;
  QString path;
  QString name;
  bool isDirectory = false;
  QString machineName;

  static FavoritePath fromJson(const nlohmann::json& object);
  friend bool operator==(const FavoritePath& a, const FavoritePath& b) { return a.id == b.id; }
};

class UserFavoritePathService : public auth::FavoriteServiceBase {
  Q_OBJECT
public:
  using FavoriteServiceBase::FavoriteServiceBase;

  core::Task<std::optional<FavoritePath>> add(QString path, QString name, bool isDirectory,
                                              QString machineName = {});
  core::Task<QList<FavoritePath>> list();
  core::Task<bool> remove(QString favoriteId);
};

} // namespace yorb::connector
