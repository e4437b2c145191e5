/*
 * Sends the favorite requests over HTTP and reduces each reply to a bool or a list. Each request
 * method binds the client first, then takes a reply as success only if both the HTTP status and
 * the code in the body say so. Rows of the listing pass through a strict parser, and one bad row
 * empties the whole result. The JSON helpers at the top are shared by these methods and hold the
 * rules for missing and null fields.
 */
#include "conversations/UserSessionFavoriteService.h"

#include "auth/AuthService.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"

namespace yorb::conversations {

namespace {

using Json = nlohmann::json;

// The service's success: HTTP 200 and a body whose `code` is the number 0 (never the text "0").
bool succeeded(const http::HttpResponse& response) {
  if (response.statusCode != 200 || !response.data.is_object()) return false;
  const auto code = response.data.find("code");
  // Compared as a double, so 0.0 passes as well as 0; a missing or null code is a failure.
  return code != response.data.end() && code->is_number() && code->get<double>() == 0;
}

// The pointer leads into the response's own JSON, so the caller must keep the result alive while
// it reads the list. Null means the array is missing; an empty array gives a valid pointer and
// thus a valid empty list.
const Json* dataList(const http::HttpResponse& response, const char* key) {
  const auto data = response.data.find("data");
  if (data == response.data.end() || !data->is_object()) return nullptr;
  const auto list = data->find(key);
  return list != data->end() && list->is_array() ? &*list : nullptr;
}

// Accepts ids and texts in whatever JSON type they come: 42 gives "42", null gives empty text, and
// other values such as true or an object give their JSON text.
QString textOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  if (value.is_number_integer()) return QString::number(value.get<qint64>());
  if (value.is_number_unsigned()) return QString::number(value.get<quint64>());
  return QString::fromStdString(value.dump());
}

// Missing and null both come out as empty text; where that difference matters the caller must look
// the field up itself.
QString fieldText(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? QString() : textOf(*it);
}

// Also called for replies that arrived but were refused by their body code, hence the first
// branch, which logs the whole body. For an error without a status code only the message is given.
QString failureText(const http::HttpResult& result) {
  if (result.ok())
    return QStringLiteral("HTTP %1: %2")
        .arg(result.response().statusCode)
        .arg(QString::fromStdString(result.response().data.dump()));
  const http::HttpError& error = result.error();
  return error.statusCode()
             ? QStringLiteral("HTTP %1: %2").arg(error.statusCode()).arg(error.message)
             : error.message;
}

QString favoritePath(const QString& sessionId) {
  return QStringLiteral("/sessions/") + sessionId + QStringLiteral("/favorite");
}

// False leaves the service unbound, so a later call tries again once the authentication service is
// registered.
bool bindWithAuth(http::HttpClient* client) {
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (!registry.isRegistered<auth::AuthService>()) return false;
  auto* auth = registry.find<auth::AuthService>();
  if (!auth) return false;
  auth->bindHttpClient(client);
  return true;
}

} // namespace

std::optional<FavoriteSessionEntry> parseFavoriteSessionEntry(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  FavoriteSessionEntry entry;
  entry.sessionId = fieldText(object, "session_id");
  // A missing type keeps the default of 1, while null is no number and rejects the entry. A float
  // such as 2.0 is cut to 2, so the entry still counts as a group.
  if (const auto type = object.find("session_type"); type != object.end()) {
    if (!type->is_number()) return std::nullopt;
    entry.sessionType = type->is_number_float() ? qint64(type->get<double>()) : type->get<qint64>();
  }
  // Checked but not kept: text or null here rejects the entry, a missing field does not.
  if (const auto at = object.find("favorited_at"); at != object.end() && !at->is_number())
    return std::nullopt;
  entry.title = fieldText(object, "title");
  entry.lastMessage = fieldText(object, "last_msg");
  if (const auto peer = object.find("peer"); peer != object.end()) {
    if (!peer->is_object()) return std::nullopt;
    // The nickname stays unset when missing or null, but an empty string is kept as a set value.
    if (const auto nick = peer->find("nickname"); nick != peer->end() && !nick->is_null())
      entry.peerNickname = textOf(*nick);
  }
  return entry;
}

UserSessionFavoriteService::UserSessionFavoriteService(QObject* parent)
    : UserSessionFavoriteService(Binder(), parent) {}

// An empty binder is replaced here, so ensureBound() can call it without a check; the other
// constructor relies on this by passing an empty one.
UserSessionFavoriteService::UserSessionFavoriteService(Binder binder, QObject* parent)
    : QObject(parent), binder_(binder ? std::move(binder) : Binder(bindWithAuth)),
      client_(http::HttpClientOptions::serviceDefaults()) {}

void UserSessionFavoriteService::ensureBound() {
  if (!bound_) bound_ = binder_(&client_);
}

void UserSessionFavoriteService::logFailure(const char* operation, const QString& message) const {
  core::writeLog(QStringLiteral("[UserSessionFavoriteService][") + QLatin1String(operation) +
                 QStringLiteral("] ") + message);
}

core::Task<bool> UserSessionFavoriteService::add(QString sessionId) {
  co_await core::bindTo(this);
  ensureBound();
  const http::HttpResult result = co_await client_.post(favoritePath(sessionId));
  if (result.ok() && succeeded(result.response())) co_return true;
  // The 409 comes as an error result, so it is tested on that side. The session is a favorite
  // already, which is what the caller wanted, so adding twice succeeds both times.
  if (!result.ok() && result.error().statusCode() == 409) co_return true;
  logFailure("add", failureText(result));
  co_return false;
}

core::Task<bool> UserSessionFavoriteService::remove(QString sessionId) {
  co_await core::bindTo(this);
  ensureBound();
  http::HttpRequestOptions request;
  request.method = "DELETE";
  request.path = favoritePath(sessionId);
  const http::HttpResult result = co_await client_.request(std::move(request));
  if (result.ok() && succeeded(result.response())) co_return true;
  // Already gone counts as removed, so the favorites page can drop a row that was removed
  // elsewhere.
  if (!result.ok() && result.error().statusCode() == 404) co_return true;
  logFailure("remove", failureText(result));
  co_return false;
}

core::Task<QStringList> UserSessionFavoriteService::listIds() {
  co_await core::bindTo(this);
  ensureBound();
  const http::HttpResult result = co_await client_.get(QStringLiteral("/sessions/favorites/ids"));
  // The ids are used only through this pointer into result, which lives until the coroutine
  // returns.
  const Json* ids = result.ok() && succeeded(result.response())
                        ? dataList(result.response(), "session_ids")
                        : nullptr;
  if (!ids) {
    if (!result.ok()) logFailure("listIds", failureText(result));
    co_return QStringList();
  }
  QStringList out;
  // An id sent as the number 17 becomes "17", so callers compare texts only.
  for (const Json& id : *ids)
    out << textOf(id);
  co_return out;
}

core::Task<QList<FavoriteSessionEntry>> UserSessionFavoriteService::list() {
  co_await core::bindTo(this);
  ensureBound();
  QList<QPair<QString, QString>> query;
  query.append({QStringLiteral("limit"), QStringLiteral("200")});
  query.append({QStringLiteral("offset"), QStringLiteral("0")});
  auto request = client_.get(QStringLiteral("/sessions/favorites"), std::move(query));
  const http::HttpResult result = co_await std::move(request);
  const Json* rows =
      result.ok() && succeeded(result.response()) ? dataList(result.response(), "list") : nullptr;
  if (!rows) {
    if (!result.ok()) logFailure("list", failureText(result));
    co_return QList<FavoriteSessionEntry>();
  }
  QList<FavoriteSessionEntry> out;
  for (const Json& row : *rows) {
    std::optional<FavoriteSessionEntry> entry = parseFavoriteSessionEntry(row);
    // The rows gathered so far are given up too: the caller gets the full answer or an empty list,
    // not a part of it.
    if (!entry) {
      logFailure("list", QStringLiteral("malformed entry: ") + QString::fromStdString(row.dump()));
      co_return QList<FavoriteSessionEntry>();
    }
    out << *entry;
  }
  co_return out;
}

} // namespace yorb::conversations
