/*
 * Follows a share link from the command line to the page it opens. Each data row gets a local
 * service seeded with the codes the links carry, a start-up context of its own and a root router
 * whose pages build no widgets. The test then registers the core services, signs in as alice,
 * hands the context a launch link source and runs the deferred start-up; the router's current
 * path, arguments and parameters show the result. The order counts: endpoints are set before the
 * first request, and the link source before the deferred start-up that reads it.
 */
#include "DevService.h"
#include "StartupTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "core/links/DeepLinkService.h"
#include "core/links/DeepLinkSource.h"
#include "core/routes/Router.h"
#include "startup/CoreServiceRegistration.h"
#include "startup/DeferredServiceRegistration.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb;
using test::awaitTask;
using test::DevService;
using Json = nlohmann::json;

namespace {

// The link the process was started with, as the command line hands it over.
QStringList startArguments(const QString& link) {
  // The link stands behind an ordinary option, so it has to be picked out of the list and not
  // taken from the front.
  return {QStringLiteral("--profile=default"), link};
}

} // namespace

// A share link given at start opens its page once the deferred services are up.
class StartupShareLinkTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  test::StartupFixture app_;
  std::unique_ptr<core::Router> router_;

  // Extends the default seed instead of replacing it, so alice and bob keep their sign-in data.
  // Account 0 gains the group behind team/1, account 1 the friend code bob-code.
  static QByteArray seed() {
    Json doc = Json::parse(DevService::defaultSeed().toStdString());
    doc["accounts"][0]["sessions"].push_back(Json{{"session_id", "s_team"},
                                                  {"type", "group"},
                                                  {"title", "Launch team"},
                                                  {"qr_code", "team/1"}});
    doc["accounts"][1]["friend_code"] = "bob-code";
    return QByteArray::fromStdString(doc.dump());
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }
  void init() {
    svc_ = std::make_unique<DevService>(seed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    // Both regions lead to the local service, so the result does not depend on which region is in
    // force.
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {svc_->baseUrl().toString(), {}});
    // Each case signs in on a service of its own: nothing of the previous one's session stays.
    app_.profile = std::make_unique<QTemporaryDir>();
    // start() captures this store's raw pointer and the profile's path in the context's
    // authStorage, so both are replaced before it runs; a later swap would leave the pointer
    // dangling.
    app_.secrets = std::make_unique<core::MemorySecretStore>();
    app_.start();
    QList<core::RouteDefinition> table;
    for (const char* name : {"/home", "/account-info", "/group-invite"}) {
      core::RouteDefinition route;
      route.name = QString::fromLatin1(name);
      // No view shows these pages, so null will do: the test reads the router's state alone.
      route.page = [](const core::RouteInstance&) { return static_cast<QWidget*>(nullptr); };
      table << route;
    }
    router_ = std::make_unique<core::Router>(*app_.registry, table);
    core::Router::setRoot(router_.get());
    router_->offAllNamed(QStringLiteral("/home"));
  }
  // Undoes init() backwards. The root pointer is cleared before its router dies, the router goes
  // before the registry it was built on, and the service outlives the context that sends it
  // requests.
  void cleanup() {
    core::Router::setRoot(nullptr);
    router_.reset();
    app_.stop();
    svc_.reset();
    http::resetRegionEndpoints();
  }

  void linkOpensItsRoute_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QVariantMap>("arguments");
    QTest::newRow("user") << "yorb://share/u/bob-code"
                          << "/account-info"
                          << QVariantMap{{"peer_id", DevService::bob().id},
                                         {"peer_type", "1"},
                                         {"nickname", "bob"},
                                         {"username", "bob"},
                                         {"avatar_url", ""}};
    // The escaped slash belongs to the code: team%2F1 has to arrive as team/1 and not as two path
    // segments. Counts and flags are expected as strings, such as "1".
    QTest::newRow("group, code with a slash")
        << "yorb://share/g/team%2F1"
        << "/group-invite"
        << QVariantMap{
               {"code", "team/1"},          {"session_id", "s_team"}, {"group_name", "Launch team"},
               {"owner_nickname", "Alice"}, {"member_count", "1"},    {"is_member", "1"}};
  }
  void linkOpensItsRoute() {
    QFETCH(QString, link);
    QFETCH(QString, route);
    QFETCH(QVariantMap, arguments);
    const auto core = awaitTask(startup::registerCoreServices(*app_.context));
    QVERIFY(core && core->ok());
    auth::AuthService* auth = app_.registry->find<auth::AuthService>();
    const auto signedIn =
        awaitTask(auth->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(signedIn && signedIn->success);
    const QStringList launch = startArguments(link);
    // The lambda holds its own copy of the arguments, because the context keeps it until
    // cleanup(), after this function's locals are gone.
    app_.context->deepLinkSource = [launch]() -> std::shared_ptr<core::DeepLinkSource> {
      return std::make_shared<core::LaunchDeepLinkSource>(launch, nullptr);
    };
    QVERIFY(test::awaitDone(startup::runDeferredInit(*app_.context)));
    QTRY_COMPARE_WITH_TIMEOUT(router_->current()->path, route, 5000);
    QCOMPARE(router_->current()->arguments.toMap(), arguments);
    // The same values are the route's parameters.
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
      QCOMPARE(router_->current()->parameters.value(it.key()), it.value().toString());
  }
};

YORB_TEST(StartupShareLinkTest)
#include "StartupShareLinkTest.moc"
