/*
 * Sends add, list and delete requests for favourite paths and reduces every reply to a plain
 * value. A reply passes two checks, since the transport may succeed while the body's `code` still
 * reports a refusal. The helpers read the body defensively, so missing or differently typed fields
 * become defaults. The three coroutines bind to the service and call ensureBound() before they use
 * the HTTP client.
 */
#include "connector/remote/UserFavoritePathService.h"

#include "connector/remote/FilePeerProtocol.h"
#include "core/log/Log.h"

namespace yorb::connector {

namespace {

using Json = nlohmann::json;

// Reads a field as text whatever its type: 42 gives "42", a missing or null field the empty text,
// and an object or array its JSON dump. An id may therefore arrive as number or string and still
// compare equal.
QString textField(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  if (it->is_number_unsigned()) return QString::number(it->get<quint64>());
  return QString::fromStdString(it->dump());
}

// HTTP 200 and a body whose `code` is the number 0.
bool succeeded(const http::HttpResponse& response) {
  if (response.statusCode != 200 || !response.data.is_object()) return false;
  const auto code = response.data.find("code");
  // Numeric comparison, so 0 and 0.0 pass while the text "0" doesn't.
  return code != response.data.end() && code->is_number() && code->get<double>() == 0;
}

// The pointer refers into the response's own JSON: the response must outlive it, and null means
// there is no `data` key. A `data` that is JSON null still gives a pointer, so callers check the
// type too.
const Json* dataOf(const http::HttpResponse& response) {
  if (!response.data.is_object()) return nullptr;
  const auto data = response.data.find("data");
  return data == response.data.end() ? nullptr : &*data;
}

// Takes both kinds of failure: a reply whose body reports a refusal, logged with its full JSON,
// and a transport or HTTP error. A status of 0 is left out of the text.
void logFailure(const char* operation, const http::HttpResult& result) {
  QString text;
  if (result.ok()) {
    text = QStringLiteral("HTTP %1: %2")
               .arg(result.response().statusCode)
               .arg(QString::fromStdString(result.response().data.dump()));
  } else {
    const http::HttpError& error = result.error();
    text = error.statusCode()
               ? QStringLiteral("HTTP %1: %2").arg(error.statusCode()).arg(error.message)
               : error.message;
  }
  core::writeLog(QStringLiteral("[UserFavoritePathService][%1] ").arg(QLatin1String(operation)) +
                 text);
}

} // namespace

// Never fails; a value that is no object gives a favourite with empty fields. Such favourites
// would all be equal, as equality looks at the id alone.
FavoritePath FavoritePath::fromJson(const Json& object) {
  FavoritePath favorite;
  if (!object.is_object()) return favorite;
  favorite.id = textField(object, "id");
  favorite.path = textField(object, "path");
  favorite.name = textField(object, "name");
  const auto dir = object.find("is_directory");
  favorite.isDirectory = dir != object.end() && dir->is_boolean() && dir->get<bool>();
  favorite.machineName = textField(object, "machine_name");
  return favorite;
}

core::Task<std::optional<FavoritePath>>
UserFavoritePathService::add(QString path, QString name, bool isDirectory, QString machineName) {
  co_await core::bindTo(this);
  ensureBound();
  http::JsonBody body;
  body["path"] = path.toStdString();
  body["name"] = name.toStdString();
  body["is_directory"] = isDirectory;
  body["machine_name"] = machineName.toStdString();
  const http::HttpResult result =
      co_await httpClient().post(QStringLiteral("/users/favorites/paths/add"), std::move(body));
  if (result.ok()) {
    const Json* data = dataOf(result.response());
    // `data` points into `result`, which stays alive in the coroutine until the favourite has been
    // copied out.
    if (succeeded(result.response()) && data && data->is_object())
      co_return FavoritePath::fromJson(*data);
    logFailure("add", result);
    co_return std::nullopt;
  }
  // A 409 skips the log but returns none like the others, so the caller can't tell a duplicate
  // from a failure.
  if (result.error().statusCode() != 409) logFailure("add", result);
  co_return std::nullopt;
}

core::Task<QList<FavoritePath>> UserFavoritePathService::list() {
  co_await core::bindTo(this);
  ensureBound();
  const http::HttpResult result =
      co_await httpClient().get(QStringLiteral("/users/favorites/paths/list"));
  QList<FavoritePath> favorites;
  if (!result.ok()) {
    logFailure("list", result);
    co_return favorites;
  }
  const Json* data = dataOf(result.response());
  // Gives the same empty list as a user without favourites; callers can't tell the two apart.
  if (!succeeded(result.response()) || !data || !data->is_array()) co_return favorites;
  // An element that is no object is skipped and the rest of the list is kept.
  for (const Json& item : *data)
    if (item.is_object()) favorites << FavoritePath::fromJson(item);
  co_return favorites;
}

core::Task<bool> UserFavoritePathService::remove(QString favoriteId) {
  co_await core::bindTo(this);
  ensureBound();
  http::HttpRequestOptions options;
  options.method = "DELETE";
  // One path segment, whatever the id holds.
  options.path = QStringLiteral("/users/favorites/paths/") +
                 QString::fromLatin1(encodeUriComponent(favoriteId));
  const http::HttpResult result = co_await httpClient().request(std::move(options));
  if (!result.ok()) {
    logFailure("delete", result);
    co_return false;
  }
  // A finished request isn't enough: HTTP 200 with a `code` of 1 still gives false.
  co_return succeeded(result.response());
}

} // namespace yorb::connector
