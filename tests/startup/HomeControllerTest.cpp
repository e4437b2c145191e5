/*
 * Drives the home controller through the real route bindings, with settable unread counts behind
 * it. HomeRoutes joins a registry and a router and makes that router the root while it lives;
 * going to a home route creates the controller, which a test then fetches from the registry. The
 * tests follow the selected tab, the scroll requests, the badge and the route stack, including how
 * openHomeTab returns to an existing shell or opens a new one.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "startup/home/HomeBadgeSource.h"
#include "startup/home/HomeController.h"
#include "startup/routes/AppBindings.h"

#include <QtTest/QtTest>

using namespace yorb;
using core::HomeTab;
using startup::HomeController;

namespace {

class FakeBadges final : public startup::HomeBadgeSource {
public:
  qint64 unmuted = 0;
  qint64 muted = 0;
  int requests = 0;
  // With 2 unmuted and 3 muted this gives 5 or 2, so a test can tell whether the controller
  // counted the muted sessions.
  qint64 sumUnreadCounts(bool includeMuted) const override {
    return unmuted + (includeMuted ? muted : 0);
  }
  int pendingFriendRequestCount() const override { return requests; }
};

core::RouteDefinition named(const char* name, core::RouteBinding binding = {}) {
  core::RouteDefinition d;
  d.name = QString::fromLatin1(name);
  d.binding = std::move(binding);
  return d;
}

// The routes the home shell moves between, with their real bindings; pages are not built here.
struct HomeRoutes {
  core::ServiceRegistry registry;
  // Declared after the registry it is built on, so it is destroyed first.
  core::Router router{registry,
                      {named("/login"), named("/home", startup::homeBinding),
                       named("/home/contacts", startup::homeBinding),
                       named("/home/settings", startup::homeBinding),
                       named("/chat", startup::chatBinding)}};
  // The constructor hands it to the registry, which then owns it. This pointer is kept for setting
  // the counts and must not be deleted here.
  FakeBadges* badges = new FakeBadges;
  HomeRoutes() {
    // Registered under the interface type, not as FakeBadges, and before any navigation can create
    // a controller.
    registry.put<startup::HomeBadgeSource>(std::unique_ptr<startup::HomeBadgeSource>(badges));
    core::Router::setRoot(&router);
  }
  // The root is static state: left set, it would point to a destroyed router. For the same reason
  // two HomeRoutes must not live at once, as the end of one clears the root of the other.
  ~HomeRoutes() { core::Router::setRoot(nullptr); }
  // Null until a home route has created the controller.
  HomeController* home() { return registry.find<HomeController>(); }
  QStringList names() const {
    QStringList out;
    for (const core::RouteInstance* r : router.routes())
      out << r->path;
    return out;
  }
};

} // namespace

class HomeControllerTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void tappingATab_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("tapped");
    QTest::addColumn<int>("unmuted");
    QTest::addColumn<int>("muted");
    QTest::addColumn<int>("requests"); // scroll requests after the tap
    QTest::addColumn<int>("tab");
    // Tapping the first tab while it is current asks for a scroll if unmuted plus muted is above
    // zero: here 0 + 3 gives one request, although the badge stays at 0.
    QTest::newRow("again, only muted unread") << 0 << 0 << 0 << 3 << 1 << 0;
    QTest::newRow("again, unread") << 0 << 0 << 2 << 0 << 1 << 0;
    QTest::newRow("again, nothing unread") << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("from another tab") << 3 << 0 << 5 << 0 << 0 << 0;
    QTest::newRow("to another tab") << 0 << 3 << 5 << 0 << 0 << 3;
    // Repeated taps scroll on the first tab alone; tab 2 tapped again with 5 unread asks for
    // nothing.
    QTest::newRow("another tab again") << 2 << 2 << 5 << 0 << 0 << 2;
    // There is no tab 9, and the selection goes to tab 0 instead of staying on 2.
    QTest::newRow("index out of range") << 2 << 9 << 5 << 0 << 0 << 0;
  }
  void tappingATab() {
    QFETCH(int, current);
    QFETCH(int, tapped);
    QFETCH(int, unmuted);
    QFETCH(int, muted);
    QFETCH(int, requests);
    QFETCH(int, tab);
    HomeRoutes routes;
    routes.badges->unmuted = unmuted;
    routes.badges->muted = muted;
    routes.router.toNamed(QStringLiteral("/home"));
    HomeController* home = routes.home();
    QVERIFY(home);
    // Sets the starting tab and must add no scroll request of its own, so the count below comes
    // from the one tap.
    home->selectTab(current);
    home->onTabTapped(tapped);
    QCOMPARE(home->scrollToUnreadRequests(), qint64(requests));
    QCOMPARE(home->currentTabIndex(), tab);
    QCOMPARE(home->unreadBadgeCount(), qint64(unmuted)); // muted sessions never count
  }

  void badgeText_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    // Zero and negative counts give an empty text, not "0". 99 is the last count shown in full.
    QTest::newRow("none") << qint64(0) << "";
    QTest::newRow("negative") << qint64(-2) << "";
    QTest::newRow("one") << qint64(1) << "1";
    QTest::newRow("99") << qint64(99) << "99";
    QTest::newRow("100") << qint64(100) << "99+";
  }
  void badgeText() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(startup::homeBadgeText(count), text);
  }

  // The tab comes from the route that created the controller; later home routes reuse it and
  // change nothing.
  void theFirstHomeRouteChoosesTheTab() {
    HomeRoutes routes;
    routes.router.toNamed(QStringLiteral("/home/settings?tab=2"));
    HomeController* home = routes.home();
    QCOMPARE(home->currentTab(), HomeTab::settings);
    // This second home route goes on top of the first; its contacts path must not move the shell
    // off the settings tab.
    routes.router.toNamed(QStringLiteral("/home/contacts"));
    QCOMPARE(routes.home(), home);
    QCOMPARE(home->currentTab(), HomeTab::settings);
    routes.router.pop();
    QCOMPARE(routes.home(), home); // it belongs to the first home route
  }

  void readyWithNobodySignedInGoesToLogin() {
    HomeRoutes routes;
    routes.registry.put(new auth::AuthService);
    routes.router.toNamed(QStringLiteral("/home"));
    QVERIFY(routes.home());
    // Login stands alone in the list, so home is replaced and not merely covered. The redirect may
    // come after toNamed() has returned, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(routes.names(), QStringList{"/login"}, 2000);
  }

  void openHomeTabFromAChat() {
    HomeRoutes routes;
    routes.router.toNamed(QStringLiteral("/home"));
    HomeController* home = routes.home();
    routes.router.toNamed(QStringLiteral("/chat"), QVariantMap{{"session_id", "s1"}});
    startup::openHomeTab(HomeTab::contacts);
    // The chat is taken off the stack down to the existing home route. Opening a second home route
    // would leave three names here.
    QCOMPARE(routes.names(), QStringList{"/home"});
    QCOMPARE(routes.home(), home);
    QCOMPARE(home->currentTab(), HomeTab::contacts);
  }

  void openHomeTabBeforeTheShellExists() {
    HomeRoutes routes;
    routes.router.toNamed(QStringLiteral("/login"));
    startup::openHomeTab(HomeTab::contacts);
    // Without a shell, the tab's own route is pushed on top of the current one, and login stays
    // below it.
    QCOMPARE(routes.names(), (QStringList{"/login", "/home/contacts"}));
    QCOMPARE(routes.home()->currentTab(), HomeTab::contacts);
    startup::openHomeTab(HomeTab::settings); // now there is one: only the tab changes
    QCOMPARE(routes.names(), (QStringList{"/login", "/home/contacts"}));
    QCOMPARE(routes.home()->currentTab(), HomeTab::settings);

    // This detaches the router without destroying it, so its stack can still be compared
    // afterwards.
    core::Router::setRoot(nullptr);
    startup::openHomeTab(HomeTab::agents); // no root router: nothing to open
    QCOMPARE(routes.names(), (QStringList{"/login", "/home/contacts"}));
  }
};

YORB_TEST(HomeControllerTest)
#include "HomeControllerTest.moc"
