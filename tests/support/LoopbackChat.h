#pragma once

// One profile against the local service as the application runs it, for the chat service's
// loopback tests: the service on a seed with both regions pointing at it, a real AuthService
// (REST sign-in into a profile folder of its own), the store switched by the sign-in, and the chat
// service on loopback with its timers on a fake clock. Each test class calls prepareStore once,
// start in init and stop in cleanup.

#include "DevService.h"
#include "FakeImScheduler.h"
#include "TestAwait.h"

#include "WiredChatService.h"
#include "auth/AuthService.h"
#include "auth/ProfileLocalStore.h"
#include "core/http/AppRegion.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/secrets/MemorySecretStore.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"
#include "startup/AuthSessionWiring.h"
#include "store/LocalDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace yorb::test {

class LoopbackChat {
public:
  // Turns the event loop until `done` (false after 10 s). The fake clock follows real time: a
  // loop that moved it a fixed step per turn would run minutes of the chat's timers (paced syncs
  // among them) while one loopback reply is on its way, and their stale answers would land after
  // the step under test.
  bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    while (!done() && timer.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      const qint64 now = timer.elapsed();
      clock->advance(now - last);
      last = now;
    }
    return done();
  }

  // The store's home and factory, once per test class.
  static bool prepareStore(const QTemporaryDir& home) {
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const auto ready = awaitTask(store::LocalDb::initDatabaseFactory());
    return ready && ready->ok();
  }

  // The service on `seed` and a signed-out AuthService (on `navigation`, else one that stays on
  // "/home"); false with error() set when either failed.
  bool start(const QByteArray& seed = DevService::defaultSeed(),
             auth::AuthNavigation* navigation = nullptr) {
    i18n::setTranslationTable({});
    core::Preferences::resetForTesting();
    service = std::make_unique<DevService>(seed);
    if (!service->isRunning()) return fail(service->errorString());
    for (auto region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region,
                               {service->baseUrl().toString(), service->wsUrl().toString()});
    profile = std::make_unique<QTemporaryDir>();
    secrets = std::make_unique<core::MemorySecretStore>();
    chosenNavigation_ = navigation;
    return startClient();
  }

  // The application ends and starts again on the same profile and service: the chat service, the
  // authentication and the store close, then the authentication comes back with the stored
  // session (a chat service is put again by the test). False with error() set when it did not.
  bool restartClient() {
    closeClient();
    core::Preferences::resetForTesting();
    return startClient();
  }

private:
  bool startClient() {
    registry = std::make_unique<core::ServiceRegistry>();
    clock = std::make_shared<FakeImScheduler>();
    auth = registry->put(new auth::AuthService);
    yorb::startup::attachSessionServices(*auth, *registry);
    auth->setNavigation(chosenNavigation_ ? chosenNavigation_ : &navigation_);
    auto file = auth::ProfileLocalStore::load(profile->filePath("auth_session.json"));
    auto storage = std::make_unique<auth::AuthStorage>(auth::AuthStorageBackend(file), *secrets,
                                                       QStringLiteral("default"));
    const auto ready = awaitTask(auth->init(std::move(storage)));
    if (!ready || !ready->ok()) return fail(QStringLiteral("the authentication did not start"));
    return true;
  }

public:
  // What AuthService.bindHttpClient does for a service's own client.
  std::function<void(http::HttpClient*)> binder() const {
    auth::AuthService* a = auth;
    return [a](http::HttpClient* client) { a->bindHttpClient(client); };
  }
  im::SessionService* addSessionService() {
    return registry->put(new im::SessionService(clock))->initClient(binder());
  }
  QString preferencesFile() const { return profile->filePath("preferences.ini"); }
  // The chat service's environment: this registry, the fake clock, the profile's preferences.
  im::ImService::Environment chatEnvironment() const {
    im::ImService::Environment env;
    env.registry = registry.get();
    env.scheduler = clock;
    const QString prefs = preferencesFile();
    env.preferences = [prefs](QString*) { return core::Preferences::openFile(prefs).store; };
    return wiredChatEnvironment(std::move(env));
  }
  // A chat service the registry owns (as the application registers it).
  im::ImService* putChatService() {
    im = registry->put(new im::ImService(chatEnvironment()));
    return im;
  }

  bool signIn(const DevSeedAccount& account = DevService::alice()) {
    const auto login = awaitTask(auth->login(account.username, account.password));
    return login && login->success;
  }
  // Signs in and waits (10 s at most) until the chat service is authenticated.
  bool signInAndConnect(const DevSeedAccount& account = DevService::alice()) {
    if (!im || !signIn(account)) return false;
    im->reconnectIfConfigured();
    QElapsedTimer waited;
    waited.start();
    while (!im->isAuthenticated() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return im->isAuthenticated();
  }

  // Everything the test made goes, the store is closed and the service stops.
  void stop() {
    closeClient();
    http::resetRegionEndpoints();
    service.reset();
  }
  // The client's side goes and the store is closed; the service and the profile stay.
  void closeClient() {
    if (im) im->cancelMessageChangeSubscription();
    registry.reset();
    im = nullptr;
    auth = nullptr;
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  QString error() const { return error_; }

  std::unique_ptr<DevService> service;
  std::unique_ptr<QTemporaryDir> profile;
  std::unique_ptr<core::MemorySecretStore> secrets;
  std::unique_ptr<core::ServiceRegistry> registry;
  std::shared_ptr<FakeImScheduler> clock;
  auth::AuthService* auth = nullptr;
  im::ImService* im = nullptr; // set by putChatService

private:
  struct StayNavigation : auth::AuthNavigation {
    QString currentRoute() const override { return QStringLiteral("/home"); }
    void resetToLogin() override {}
  };

  bool fail(const QString& error) {
    error_ = error;
    return false;
  }

  StayNavigation navigation_;
  auth::AuthNavigation* chosenNavigation_ = nullptr;
  QString error_;
};

} // namespace yorb::test
