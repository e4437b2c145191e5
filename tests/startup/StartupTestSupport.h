#pragma once

// What the start-up tests share: a script for the steps' work (hold a step until released, or
// fail it) and a start-up context of their own, with its own registry, clock and session store.

#include "FakeAppUpdater.h"
#include "FakeTimerSource.h"

#include "auth/AuthStorage.h"
#include "auth/ProfileLocalStore.h"
#include "core/async/Awaiters.h"
#include "core/http/AppRegion.h"
#include "core/net/ConnectivitySource.h"
#include "core/registry/ServiceRegistry.h"
#include "core/secrets/MemorySecretStore.h"
#include "startup/StartupContext.h"

#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace yorb::test {

class StepScript {
public:
  // Names in the order their work started (a service's after its construction).
  QStringList started;

  void hold(const QString& step) {
    auto& gate = held_[step];
    gate = std::make_unique<QPromise<void>>();
    gate->start();
  }
  void release(const QString& step) {
    if (auto it = held_.find(step); it != held_.end()) it->second->finish();
  }
  void fail(const QString& step, const QString& error) { failures_[step] = error; }

  core::Task<core::Outcome<void>> run(QString step) {
    started << step;
    if (auto it = failures_.find(step); it != failures_.end())
      co_return core::Outcome<void>::failure(it->second);
    if (auto it = held_.find(step); it != held_.end()) {
      QFuture<void> opened = it->second->future();
      co_await core::awaitFuture(opened);
    }
    co_return core::Outcome<void>::success();
  }

private:
  std::map<QString, std::unique_ptr<QPromise<void>>> held_;
  std::map<QString, QString> failures_;
};

// A connectivity that never changes: start-up tests see no network backend of the machine.
class SteadyConnectivity : public core::ConnectivitySource {
public:
  core::Task<core::Outcome<QList<core::ConnectivityKind>>> checkConnectivity() override {
    co_return core::Outcome<QList<core::ConnectivityKind>>::success(
        {core::ConnectivityKind::other});
  }
  void listen(Listener) override {}
};

// A port nothing listens on: the services' first requests fail at once.
inline quint16 closedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  return server.serverPort();
}

// One start-up of the application: a registry, a clock and a profile of its own; the session
// store lives in the profile's folder and a secret store that outlives restarts of the context.
struct StartupFixture {
  std::unique_ptr<QTemporaryDir> profile = std::make_unique<QTemporaryDir>();
  std::unique_ptr<core::MemorySecretStore> secrets = std::make_unique<core::MemorySecretStore>();
  std::unique_ptr<core::ServiceRegistry> registry;
  std::unique_ptr<FakeTimerSource> clock;
  std::unique_ptr<startup::StartupContext> context;
  StepScript script;
  // What the deferred desktop updater drives.
  std::shared_ptr<FakeAppUpdater> updater = std::make_shared<FakeAppUpdater>();

  // A fresh context over the same profile, as a new process would start.
  void start() {
    context.reset();
    registry = std::make_unique<core::ServiceRegistry>();
    clock = std::make_unique<FakeTimerSource>();
    context = std::make_unique<startup::StartupContext>(*registry, *clock);
    script = StepScript();
    context->beforeStepWork = [this](QString step) { return script.run(std::move(step)); };
    context->connectivitySource = [] { return std::make_shared<SteadyConnectivity>(); };
    context->appUpdater = [this] { return updater; };
    const QString file = profile->filePath(QStringLiteral("auth_session.json"));
    core::MemorySecretStore* store = secrets.get();
    context->authStorage = [file, store] {
      return std::make_unique<auth::AuthStorage>(
          auth::AuthStorageBackend(auth::ProfileLocalStore::load(file)), *store,
          QStringLiteral("default"));
    };
  }
  // Destroys in dependency order: the context first, so nothing resumes on a dead registry.
  void stop() {
    context.reset();
    registry.reset();
    clock.reset();
  }
};

} // namespace yorb::test
