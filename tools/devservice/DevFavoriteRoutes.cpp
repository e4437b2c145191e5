// The user's favorite sessions: add and remove one of the user's sessions, the ids, and the
// entries (newest favorite first, one page by limit and offset). Adding a favorite twice answers
// 409 and removing one that is none 404, as the service does.
#include "DevContext.h"

#include <QDateTime>
#include <QHash>

#include <memory>
#include <vector>

namespace yorb::devservice {

namespace {

const QString kApi = QStringLiteral("/v1/sessions");

// A favorite holds just the session id and the time in milliseconds; title and last message are
// looked up when the list is built.
struct DevFavorite {
  QString sessionId;
  qint64 favoritedAt = 0;
};

// user id -> favorites, oldest first
using DevFavoriteBook = QHash<QString, std::vector<DevFavorite>>;

// The stored id is trimmed before the comparison but the argument is not, so callers pass a
// trimmed id. Entries that are not objects are skipped, and null means that the account has no
// such session.
const Json* seededSession(const DevAccount& account, const QString& sessionId) {
  for (const Json& entry : account.sessions)
    if (entry.is_object() && jsonText(entry, "session_id").trimmed() == sessionId) return &entry;
  return nullptr;
}

// Either source is enough: the account's own entries or the member list kept in the shared state.
bool isMember(const DevContext& context, const DevAccount& account, const QString& sessionId) {
  return seededSession(account, sessionId) ||
         context.state.membersOfSession(sessionId).contains(account.id);
}

// The order of the keys is the order of preference, and the first string wins even when it is
// empty: a "last_msg" of "" hides a filled "last_message". Values that are not strings are passed
// over.
Json textOr(const Json& entry, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (const auto it = entry.find(key); it != entry.end() && it->is_string()) return *it;
  return "";
}

// One favorite as the service lists it, from the account's seed entry of the session.
Json favoriteEntry(const DevAccount& account, const DevFavorite& favorite) {
  const Json* seeded = seededSession(account, favorite.sessionId);
  // A session known only through its member list has no entry here. The empty object lets the code
  // below run all the same and gives a one-to-one session with empty texts.
  const Json entry = seeded ? *seeded : Json::object();
  // Either mark makes it a group. The contains check comes first because reading a missing key of
  // a const JSON object with [] is not allowed.
  const bool group = jsonText(entry, "type") == u"group" ||
                     (entry.contains("session_type") && entry["session_type"] == 2);
  Json peer = Json::object();
  // The nickname comes from the nested peer object if there is one, else from the flat
  // "peer_nickname". For a group the result is dropped below.
  if (const auto p = entry.find("peer"); p != entry.end() && p->is_object())
    peer = Json{{"nickname", textOr(*p, {"nickname"})}};
  else if (!group)
    peer = Json{{"nickname", textOr(entry, {"peer_nickname"})}};
  Json out{{"session_id", toStd(favorite.sessionId)},
           {"session_type", group ? 2 : 1},
           {"title", textOr(entry, {"title"})},
           {"last_msg", textOr(entry, {"last_msg", "last_message"})},
           {"favorited_at", favorite.favoritedAt}};
  if (!group) out["peer"] = std::move(peer);
  return out;
}

} // namespace

void registerFavoriteRoutes(DevContext& context) {
  auto book = std::make_shared<DevFavoriteBook>();
  DevRouteTable& routes = context.http.routes();

  // The fixed paths before the "{id}" ones.
  routes.add("GET", kApi + "/favorites/ids", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    Json ids = Json::array();
    // The ids come out oldest first, the reverse of the entries route. Reading with value() adds
    // no empty list for a user without favorites.
    for (const DevFavorite& f : book->value(account->id))
      ids.push_back(toStd(f.sessionId));
    return HttpReply::ok(Json{{"session_ids", std::move(ids)}});
  });

  routes.add("GET", kApi + "/favorites", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    // A missing or unreadable number becomes 0, so the limit is then 1 and the offset 0; a limit
    // of 500 becomes 200. The 64-bit types keep offset + limit from overflowing.
    const qint64 limit = qBound(1, call.query.queryItemValue(QStringLiteral("limit")).toInt(), 200);
    const qint64 offset = qMax(0, call.query.queryItemValue(QStringLiteral("offset")).toInt());
    const std::vector<DevFavorite>& favorites = (*book)[account->id];
    Json list = Json::array();
    qint64 index = 0;
    // The index counts from the newest. With A, B, C added in that order, offset 1 and limit 1
    // give B. The total below still counts all three, so a client can tell whether more pages
    // follow.
    for (auto it = favorites.rbegin(); it != favorites.rend(); ++it, ++index)
      if (index >= offset && index < offset + limit) list.push_back(favoriteEntry(*account, *it));
    return HttpReply::ok(Json{{"list", std::move(list)}, {"total", qint64(favorites.size())}});
  });

  routes.add("POST", kApi + "/{id}/favorite", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const QString id = call.params.value(QStringLiteral("id")).trimmed();
    // Membership is checked before the duplicate, so a session the user is not in gives 404 even
    // if it is still a favorite.
    if (!isMember(context, *account, id))
      return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("session not found"));
    std::vector<DevFavorite>& favorites = (*book)[account->id];
    for (const DevFavorite& f : favorites)
      if (f.sessionId == id)
        return HttpReply::fail(409, codes::kInvalidInput, QStringLiteral("already a favorite"));
    // Added at the end to keep the oldest-first order that the backward walk of the entries route
    // needs.
    favorites.push_back({id, QDateTime::currentMSecsSinceEpoch()});
    return HttpReply::ok(Json{{"session_id", toStd(id)}});
  });

  routes.add("DELETE", kApi + "/{id}/favorite", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    // Membership is not asked for here, so a favorite can be removed after the user has left its
    // session.
    const QString id = call.params.value(QStringLiteral("id")).trimmed();
    std::vector<DevFavorite>& favorites = (*book)[account->id];
    for (auto it = favorites.begin(); it != favorites.end(); ++it)
      if (it->sessionId == id) {
        // Adding the session again later puts it at the end with a new time, so it then counts as
        // the newest.
        favorites.erase(it);
        return HttpReply::ok(Json{{"session_id", toStd(id)}});
      }
    return HttpReply::fail(404, codes::kInvalidInput, QStringLiteral("not a favorite"));
  });
}

} // namespace yorb::devservice
