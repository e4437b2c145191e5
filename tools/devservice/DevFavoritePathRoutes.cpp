// The user's favourite host paths ("/users/favorites/paths"): add (409 for a path already kept
// for the same machine), the list (newest first) and delete by id.
#include "DevContext.h"

#include <QDateTime>
#include <QHash>

#include <memory>
#include <vector>

namespace yorb::devservice {

namespace {

const QString kApi = QStringLiteral("/v1/users/favorites/paths");

// One kept path. The id and the creation time, in milliseconds since the epoch, are set by the add
// route and not taken from the client.
struct DevFavoritePath {
  QString id;
  QString path;
  QString name;
  bool isDirectory = false;
  QString machineName;
  qint64 createdAt = 0;

  Json toJson() const {
    return Json{{"id", toStd(id)},
                {"path", toStd(path)},
                {"name", toStd(name)},
                {"is_directory", isDirectory},
                {"machine_name", toStd(machineName)},
                {"created_at", createdAt}};
  }
};

// One book for all users, shared by the three handlers. The id counter is common to them and does
// not go back, so the id of a deleted favourite is not given out again.
struct DevFavoritePathBook {
  QHash<QString, std::vector<DevFavoritePath>> byUser; // oldest first
  qint64 nextId = 1;
};

} // namespace

void registerFavoritePathRoutes(DevContext& context) {
  auto book = std::make_shared<DevFavoritePathBook>();
  DevRouteTable& routes = context.http.routes();

  routes.add("POST", kApi + "/add", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    if (!call.hasJsonObject())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("body must be an object"));
    DevFavoritePath favorite;
    // Trimmed before the empty check and the duplicate check, so " /srv " and "/srv" are the same
    // favourite. The name and the machine name are kept as sent.
    favorite.path = jsonText(call.json, "path").trimmed();
    favorite.name = jsonText(call.json, "name");
    const auto dir = call.json.find("is_directory");
    // Anything but a JSON true, including a missing field or the text "true", counts as not a
    // directory.
    favorite.isDirectory = dir != call.json.end() && dir->is_boolean() && dir->get<bool>();
    favorite.machineName = jsonText(call.json, "machine_name");
    if (favorite.path.isEmpty())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("path is required"));
    std::vector<DevFavoritePath>& list = book->byUser[account->id];
    // Path and machine must both match exactly: "/srv" may be kept once for each of two machines,
    // and "/srv/" is a different path from "/srv".
    for (const DevFavoritePath& f : list)
      if (f.path == favorite.path && f.machineName == favorite.machineName)
        return HttpReply::fail(409, codes::kInvalidInput, QStringLiteral("already a favorite"));
    // The id is taken only after all checks have passed, so refused requests use up no number.
    favorite.id = QStringLiteral("fp_%1").arg(book->nextId++);
    favorite.createdAt = QDateTime::currentMSecsSinceEpoch();
    // Adding at the end keeps the list oldest first, which the list route relies on.
    list.push_back(favorite);
    return HttpReply::ok(favorite.toJson());
  });

  routes.add("GET", kApi + "/list", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    Json list = Json::array();
    const std::vector<DevFavoritePath>& favorites = book->byUser[account->id];
    // Walks backwards, so the path added last comes first in the reply.
    for (auto it = favorites.rbegin(); it != favorites.rend(); ++it)
      list.push_back(it->toJson());
    return HttpReply::ok(std::move(list));
  });

  routes.add("DELETE", kApi + "/{id}", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const QString id = call.params.value(QStringLiteral("id"));
    // Only the caller's own list is searched, so the id of another user's favourite gets the same
    // 404 as an unknown one.
    std::vector<DevFavoritePath>& favorites = book->byUser[account->id];
    for (auto it = favorites.begin(); it != favorites.end(); ++it)
      if (it->id == id) {
        // The later entries move up and keep their order. The iterator is invalid afterwards,
        // hence the return.
        favorites.erase(it);
        return HttpReply::ok(Json{{"id", toStd(id)}});
      }
    return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("not a favorite"));
  });
}

} // namespace yorb::devservice
