#pragma once

// What the session tests share: the local service with alice signed in, a SessionService bound to
// it on the test's clock, a chat service over the fakes of ImTestSupport registered beside it, and
// alice's local database.

#include "DevService.h"
#include "ImTestSupport.h"

#include "core/http/AuthGate.h"
#include "core/http/BoundHttpClients.h"
#include "core/http/HttpClient.h"
#include "im/sessions/SessionService.h"
#include "store/LocalDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace yorb::test {

class TokenGate : public http::AuthGate {
public:
  QString token;
  core::Task<void> waitForAuthOperation() override { co_return; }
  core::Task<bool> ensureFreshToken() override { co_return true; }
  core::Task<http::TokenRefreshStatus> refreshTokenIfNeeded(bool) override {
    co_return http::TokenRefreshStatus::invalidSession;
  }
  QString accessToken() const override { return token; }
  void handleUnauthorized(const QString&) override {}
};

// Points the application-support folder at a fresh folder once per test class.
inline bool prepareLocalDb(QTemporaryDir& dir) {
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  const auto ready = awaitTask(store::LocalDb::initDatabaseFactory());
  return ready && ready->ok();
}

// Makes `userId` the active user with an empty database.
inline bool freshUserDatabase(const QString& userId) {
  const auto switched = awaitTask(store::LocalDb::switchUser(userId));
  const auto recreated = awaitTask(store::LocalDb::recreateSchema());
  return switched && switched->ok() && recreated && recreated->ok() && recreated->value();
}

// A time in ms well past the seconds range, so stored values are not scaled.
inline constexpr qint64 kT0 = 1766300000000;

// Store fixtures and checks on the active user's database.
inline bool storeSession(const Json& row) {
  const auto out = awaitTask(store::LocalDb::upsertSessionRow(row));
  return out && out->ok() && out->value();
}
inline bool storeMessages(std::vector<Json> rows) {
  const std::size_t n = rows.size();
  const auto out = awaitTask(store::LocalDb::batchInsertMessages(std::move(rows)));
  return out && out->ok() && std::size_t(out->value()) == n;
}
inline Json message(const std::string& id, const std::string& session, qint64 createdAt,
                    const std::string& content, int type = 1) {
  return Json{{"msg_id", id},           {"session_id", session}, {"sender_id", "1002"},
              {"sender_type", 1},       {"msg_type", type},      {"content", content},
              {"created_at", createdAt}};
}
// The stored row of a session; null when there is none.
inline Json storedSession(const QString& id) {
  const auto out = awaitTask(store::LocalDb::getSessionRecord(id));
  if (!out || !out->ok() || !out->value()) return nullptr;
  return *out->value();
}
inline QStringList storedSessionIds() {
  const auto out = awaitTask(store::LocalDb::loadSessionRows());
  QStringList ids;
  if (out && out->ok())
    for (const Json& row : out->value())
      ids << QString::fromStdString(row.value("session_id", ""));
  ids.sort();
  return ids;
}
inline int storedMessageCount(const QString& sessionId) {
  const auto out = awaitTask(store::LocalDb::getLatestMessages(sessionId, 1000));
  return out && out->ok() ? int(out->value().size()) : -1;
}

struct SessionHarness {
  DevService service;
  TokenGate gate;
  std::unique_ptr<http::HttpClient> own;
  std::unique_ptr<http::BoundHttpClients> clients;
  ImHarness chat;
  im::SessionService* sessions = nullptr;

  explicit SessionHarness(const QByteArray& seed = DevService::defaultSeed()) : service(seed) {
    const auto reply =
        service.request("POST", QStringLiteral("/v1/auth/login"),
                        Json{{"account", DevService::alice().username.toStdString()},
                             {"password", DevService::alice().password.toStdString()}});
    // A sign-in that failed (a slow machine) leaves no token, and ready() says so.
    const Json& data = reply.data();
    if (data.is_object()) gate.token = QString::fromStdString(data.value("access_token", ""));
    own = std::make_unique<http::HttpClient>(
        http::HttpClientOptions::at(service.baseUrl().toString()));
    clients = std::make_unique<http::BoundHttpClients>(&gate, own.get());
    chat.auth->userId = DevService::alice().id;
    sessions = chat.registry.put(new im::SessionService(chat.clock));
    sessions->initClient([this](http::HttpClient* client) { clients->bindHttpClient(client); });
  }

  bool ready() const { return service.isRunning() && !gate.token.isEmpty(); }
  im::ImService& im() { return *chat.im; }
  FakeImScheduler& clock() { return *chat.clock; }

  // The next `count` answers of the path (below "/v1") carry this status and body.
  bool answer(const QString& path, const Json& body, int status = 200, int count = 1) {
    return service.failNext(path,
                            Json{{"status", status}, {"body", body.dump()}, {"count", count}});
  }
  int requestCount(const QString& path) const { return int(service.requests(path).size()); }
  // Runs the event loop until the task ends (false after 10 s), letting the pause after each
  // detail request pass on the test's clock.
  template <class T> bool settle(const core::Task<T>& task) {
    QElapsedTimer waited;
    waited.start();
    while (!task.isFinished() && waited.elapsed() < 10000) {
      if (clock().pendingTimers() > 0) clock().advance(im::kDetailRequestGapMs);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return task.isFinished();
  }
  void clearRequests() { service.request("POST", QStringLiteral("/_control/requests/clear")); }
};

// A list reply of the service.
inline Json listReply(const Json& sessions, bool hasMore = false, qint64 cursor = 0) {
  return Json{{"code", 0},
              {"msg", "ok"},
              {"data", {{"list", sessions}, {"has_more", hasMore}, {"cursor", cursor}}}};
}

// One session as the service lists it.
inline Json wireSession(const std::string& id, qint64 updatedAt,
                        const Json& extra = Json::object()) {
  Json s{{"session_id", id}, {"session_type", 1}, {"updated_at", updatedAt}};
  for (const auto& [key, value] : extra.items())
    s[key] = value;
  return s;
}

} // namespace yorb::test
