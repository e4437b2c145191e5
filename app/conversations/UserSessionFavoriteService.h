#pragma once

// UserSessionFavoriteService: the signed-in user's favorite sessions on the service (add, remove,
// the ids, the entries). A light client without shared state: callers make one when they need it.
// Before each call its HTTP client is handed once to the authentication service, which sets the
// region's base URL, the bearer token and the locale header; a failed binding is tried again on
// the next call. No call throws; every failure is logged and gives the neutral result.

#include "core/async/Task.h"
#include "core/http/HttpClient.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace yorb::conversations {

// One favorite session as the service lists it.
struct FavoriteSessionEntry {
  QString sessionId;
  qint64 sessionType = 1; // 2: a group session
  QString title;
  QString lastMessage;
  std::optional<QString> peerNickname;

  bool isGroup() const { return sessionType == 2; }
  bool operator==(const FavoriteSessionEntry&) const = default;
};

// None when a field has the wrong JSON type (`session_type`, `favorited_at` not numbers, `peer`
// not an object).
std::optional<FavoriteSessionEntry> parseFavoriteSessionEntry(const nlohmann::json& object);

class UserSessionFavoriteService : public QObject {
  Q_OBJECT
public:
  // Hands the client to whoever binds it; false when that could not be done yet.
  using Binder = std::function<bool(http::HttpClient*)>;

  // Unset binder: the registered authentication service's.
  explicit UserSessionFavoriteService(QObject* parent = nullptr);
  explicit UserSessionFavoriteService(Binder binder, QObject* parent = nullptr);

  // True on success, also when the session already is a favorite (409).
  core::Task<bool> add(QString sessionId);
  // True on success, also when the session was no favorite (404).
  core::Task<bool> remove(QString sessionId);
  // The favorite session ids as texts; empty on any failure.
  core::Task<QStringList> listIds();
  // The first 200 favorites; empty on any failure or when an entry does not parse.
  core::Task<QList<FavoriteSessionEntry>> list();

  http::HttpClient& httpClient() { return client_; }
  bool isBound() const { return bound_; }

private:
  void ensureBound();
  void logFailure(const char* operation, const QString& message) const;

  Binder binder_;
  http::HttpClient client_;
  bool bound_ = false;
};

} // namespace yorb::conversations
