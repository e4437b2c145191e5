/*
 * Brings up the application against a local service and takes it down again. start() works in
 * dependency order: service and demo cards, then endpoints and launcher, then the context with its
 * replaceable parts, and last the window. The first failure stops it with a reason in error; what
 * was already started stays until the destructor, which also copes with parts that were never
 * made.
 */
#include "WalkedApplication.h"

#include "FakeAppUpdater.h"

#include "auth/AuthStorage.h"
#include "auth/ProfileLocalStore.h"
#include "core/async/TimerSource.h"
#include "core/http/AppRegion.h"
#include "core/links/LinkOpener.h"
#include "core/net/ConnectivitySource.h"
#include "core/registry/ServiceRegistry.h"
#include "core/secrets/MemorySecretStore.h"
#include "core/ui/MainWindowContent.h"
#include "core/ui/RootUi.h"
#include "core/ui/UpdateOfferPresenter.h"
#include "startup/StartupContext.h"
#include "startup/ui/AppRoot.h"
#include "startup/ui/MainApp.h"

#include <QFile>
#include <QMainWindow>
#include <QProcess>

namespace yorb::test {

namespace {

// The machine's network backend is not asked: the walk sees one steady connection.
class SteadyConnection : public core::ConnectivitySource {
public:
  core::Task<core::Outcome<QList<core::ConnectivityKind>>> checkConnectivity() override {
    co_return core::Outcome<QList<core::ConnectivityKind>>::success(
        {core::ConnectivityKind::other});
  }
  // The listener is dropped, so no change of connection is ever reported.
  void listen(Listener) override {}
};

// A file that cannot be opened and an empty one both give an empty array, which start() reports as
// missing.
QByteArray demoSeed() {
  QFile file(QStringLiteral(YORB_SOURCE_DIR "/tools/devservice/demo-seed.json"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

WalkedApplication::WalkedApplication() = default;

WalkedApplication::~WalkedApplication() {
  // The window first, so no page outlives the services it reads; then what started it.
  window_.reset();
  // The context was built on a reference to the registry, so it goes first. The store and the
  // service go after this body, as members in reverse order of declaration.
  context_.reset();
  registry_.reset();
  // The launcher and the endpoints are set through free functions, not held by this object, so
  // they have to be put back by hand.
  core::setUrlLauncher({});
  http::resetRegionEndpoints();
}

bool WalkedApplication::start(QString* error) {
  const QByteArray seed = demoSeed();
  if (seed.isEmpty()) {
    *error = QStringLiteral("the demo seed is missing");
    return false;
  }
  service_ = std::make_unique<DevService>(seed);
  if (!service_->isRunning()) {
    *error = service_->errorString();
    return false;
  }
  // The demo agent's cards, as scripts/run posts them.
  QProcess cards;
  cards.start(QStringLiteral("bash"),
              {QStringLiteral(YORB_SOURCE_DIR "/tools/devservice/post-demo-cards.sh"),
               QString::number(service_->port())});
  if (!cards.waitForFinished(30000) || cards.exitCode() != 0) {
    *error = QStringLiteral("posting the demo cards failed: ") +
             QString::fromUtf8(cards.readAllStandardError());
    return false;
  }
  // Both regions lead to the one local service, so the region in use makes no difference.
  for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
    http::setRegionEndpoints(region,
                             {service_->baseUrl().toString(), service_->wsUrl().toString()});
  // Nothing the walk presses opens a browser or a mail program.
  core::setUrlLauncher([](const QUrl&) { return false; });

  secrets_ = std::make_unique<core::MemorySecretStore>();
  registry_ = std::make_unique<core::ServiceRegistry>();
  context_ = std::make_unique<startup::StartupContext>(*registry_, core::TimerSource::system());
  context_->connectivitySource = [] { return std::make_shared<SteadyConnection>(); };
  auto updater = std::make_shared<FakeAppUpdater>();
  context_->appUpdater = [updater] { return updater; };
  const QString file = profile_.filePath(QStringLiteral("auth_session.json"));
  core::MemorySecretStore* store = secrets_.get();
  // Captures the store as a plain pointer: secrets_ is declared before context_ and so outlives
  // it. The profile file is loaded at each call, not here.
  context_->authStorage = [file, store] {
    return std::make_unique<auth::AuthStorage>(
        auth::AuthStorageBackend(auth::ProfileLocalStore::load(file)), *store,
        QStringLiteral("default"));
  };

  window_ = std::make_unique<QMainWindow>();
  root_ = new startup::AppRoot(*context_);
  core::setMainWindowContent(window_.get(), root_);
  core::installRootUi(window_.get());
  core::installUpdateOfferPresenter(window_.get());
  window_->setMinimumSize(400, 600);
  window_->resize(1280, 800);
  window_->show();
  root_->start();
  return true;
}

startup::MainApp* WalkedApplication::mainApp() const {
  return root_ ? root_->mainApp() : nullptr;
}

// Also empty after a failed start(), since root_ is then still null.
QString WalkedApplication::route() const {
  startup::MainApp* app = mainApp();
  return app ? app->currentRoute() : QString();
}

} // namespace yorb::test
