/*
 * Runs a real Router and ServiceRegistry over a small route table and checks the route stack, the
 * lifetime of controllers, the results of pushed pages and the static RootRouteNavigator helpers.
 * RootRouter makes its router the root on construction and clears it on destruction, which is how
 * the static helpers reach it and why a test can also run without one. Dialogs are only a counter
 * behind the router's modal layer, and an open one counts as something to pop. Whether a reset was
 * skipped, dispatched or failed is read from captured log lines.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/registry/ServiceRegistry.h"
#include "core/routes/HomeTab.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"

#include <QPointer>
#include <QtTest/QtTest>

using namespace yorb::core;
using yorb::test::awaitTask;
using yorb::test::LogCapture;

namespace {

class PageController : public QObject {
public:
  int closes = 0;
  void onClose() { ++closes; }
};

// Stands for the dialogs of the window: a count the test sets, closed one by one.
struct FakeDialogs {
  int open = 0;
  // Both functions capture this, so the object must stay in place while the router holds them.
  Router::ModalLayer layer() {
    return {[this] { return open; },
            [this] {
              if (open > 0) --open;
            }};
  }
};

// Names are matched whole: "/home/" is not "/home" and is not found.
QList<RouteDefinition> table() {
  QList<RouteDefinition> routes;
  for (const char* name : {"/login", "/home", "/home/contacts", "/settings"}) {
    RouteDefinition d;
    d.name = QString::fromLatin1(name);
    routes << d;
  }
  RouteDefinition chat;
  chat.name = QStringLiteral("/chat");
  chat.opaque = false;
  // The session id becomes the tag, so chats 1 and 2 each get a controller of their own in the one
  // registry and can be looked up apart.
  chat.binding = [](ServiceRegistry& registry, const RouteInstance& route) {
    const QString tag = route.parameters.value(QStringLiteral("session_id"));
    registry.lazyPut<PageController>([] { return new PageController; }, LazyOptions{tag});
  };
  routes << chat;
  return routes;
}

// A root router of its own for each test.
struct RootRouter {
  ServiceRegistry registry;
  Router router{registry, table()};
  FakeDialogs dialogs;
  RootRouter() {
    Router::setRoot(&router);
    router.setModalLayer(dialogs.layer());
  }
  ~RootRouter() { Router::setRoot(nullptr); }
  // Bottom of the stack first.
  QStringList names() const {
    QStringList out;
    for (const RouteInstance* r : router.routes())
      out << r->name;
    return out;
  }
};

} // namespace

class RouterTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void routePath_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("blanks and query") << "  /home?x=1  "
                                      << "/home";
    QTest::newRow("fragment") << "/chat#top"
                              << "/chat";
    QTest::newRow("plain") << "/home/settings"
                           << "/home/settings";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks") << "   "
                            << "";
    // Cannot be parsed as a URI reference (a blank, a broken percent escape), so only the outer
    // blanks go.
    QTest::newRow("not a URI reference") << " /a b%zz "
                                         << "/a b%zz";
  }
  void routePath() {
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(RootRouteNavigator::routePath(name), path);
  }

  void homeTabForRoute_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tab"); // -1: none
    QTest::newRow("settings with a query") << "/home/settings?tab=2" << int(HomeTab::settings);
    QTest::newRow("chat") << "/chat" << -1;
    QTest::newRow("home") << "/home" << int(HomeTab::conversations);
    QTest::newRow("eggs pond") << "/home/eggs-pond" << int(HomeTab::eggsPond);
    QTest::newRow("padded system") << " /home/system " << int(HomeTab::system);
    QTest::newRow("trailing slash") << "/home/" << -1;
    QTest::newRow("other case") << "/Home" << -1;
    QTest::newRow("empty") << "" << -1;
  }
  void homeTabForRoute() {
    QFETCH(QString, name);
    QFETCH(int, tab);
    // Qualified, because the test method of the same name hides the free function here.
    const std::optional<HomeTab> found = yorb::core::homeTabForRoute(name);
    QCOMPARE(found ? int(*found) : -1, tab);
    QCOMPARE(isHomeTabRoute(name), tab >= 0);
  }

  void tabIndexesOutsideTheRangeGiveConversations() {
    QCOMPARE(homeTabFromIndex(4), HomeTab::settings);
    QCOMPARE(homeTabFromIndex(6), HomeTab::conversations);
    QCOMPARE(homeTabFromIndex(-1), HomeTab::conversations);
  }

  void isRouteActiveComparesPaths() {
    QVERIFY(!RootRouteNavigator::isRouteActive(QStringLiteral("/login"))); // no router
    RootRouter root;
    QVERIFY(!RootRouteNavigator::isRouteActive(QString()));
    QVERIFY(root.router.toNamed(QStringLiteral("/home?from=push")).isEmpty());
    // Query, fragment and outer blanks are dropped before comparing, which leaves "/home" on both
    // sides; a longer path under it does not count.
    QVERIFY(RootRouteNavigator::isRouteActive(QStringLiteral(" /home#x")));
    QVERIFY(!RootRouteNavigator::isRouteActive(QStringLiteral("/home/contacts")));
  }

  // "/login" alone: nothing to do. The same call with a route or a dialog to pop resets.
  void resetToLoginWhenItIsTheOnlyRoute() {
    RootRouter root;
    root.router.toNamed(QStringLiteral("/login"));
    const QString id = root.router.current()->id;
    LogCapture log;
    QVERIFY(RootRouteNavigator::resetToLogin());
    // An unchanged id proves that the route was kept, not replaced by a new "/login".
    QCOMPARE(root.router.current()->id, id);
    QCOMPARE(log.count("🧭 RootRouteNavigator.resetTo requested: target=/login current=/login "
                       "can_pop=false is_web=false has_params=false"),
             1);
    QCOMPARE(log.count("🧭 RootRouteNavigator.resetTo skipped: target already active "
                       "target=/login current=/login"),
             1);
    QCOMPARE(log.count("dispatch"), 0);

    // One open dialog makes the router able to pop, so the same call no longer skips: it closes
    // the dialog (1 to 0) and puts up a new "/login" with a new id.
    root.dialogs.open = 1;
    QVERIFY(RootRouteNavigator::resetToLogin());
    QCOMPARE(root.dialogs.open, 0);
    QVERIFY(root.router.current()->id != id);
    QCOMPARE(root.names(), QStringList{"/login"});
  }

  void resetRemovesEveryRouteAndLogsTheOutcomeLater() {
    RootRouter root;
    root.router.toNamed(QStringLiteral("/home"));
    root.router.toNamed(QStringLiteral("/chat?session_id=7"));
    // The weak pointer does not keep the controller alive, so it turns null as soon as the reset
    // frees it.
    QPointer<PageController> chat = root.registry.find<PageController>(QStringLiteral("7"));
    QVERIFY(chat);
    LogCapture log;
    QVERIFY(RootRouteNavigator::resetTo(QStringLiteral("/login")));
    QCOMPARE(root.names(), QStringList{"/login"});
    QVERIFY(!chat); // nobody kept the removed route's controllers
    QCOMPARE(log.count("can_pop=true"), 1);
    QCOMPARE(log.count("🧭 RootRouteNavigator.resetTo dispatch: target=/login "
                       "current_before=/chat?session_id=7"),
             1);
    // "dispatch:" is logged at once but "dispatched:" only in a later turn of the event loop,
    // which the polling check below runs; at this point the count must still be 0.
    QCOMPARE(log.count("dispatched"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(
        log.count("🧭 RootRouteNavigator.resetTo dispatched: target=/login current_after=/login"),
        1, 2000);
  }

  void resetToAnUnknownRouteFailsAndChangesNothing() {
    RootRouter root;
    root.router.toNamed(QStringLiteral("/home"));
    LogCapture log;
    // An unknown name has to be refused before any route is removed, so the failure leaves the
    // stack as it was.
    QVERIFY(!RootRouteNavigator::resetTo(QStringLiteral("/nowhere")));
    QCOMPARE(root.names(), QStringList{"/home"});
    QCOMPARE(log.count("❌ RootRouteNavigator.resetTo failed: target=/nowhere current=/home "
                       "err=Route not found: /nowhere"),
             1);
  }

  void withoutRootRouterResetOnlyLogs() {
    LogCapture log;
    // True although nothing was reset: a missing router is not reported as a failure, and the
    // current route is logged as "(empty)".
    QVERIFY(RootRouteNavigator::resetTo(QStringLiteral("/home")));
    QCOMPARE(log.count("current=(empty) can_pop=false"), 1);
    QCOMPARE(log.count("current_before="), 1);
  }

  // Each chat route registers its own tagged controller; a removed route's controllers live as
  // long as whoever took them (the page) and close then.
  void routesOwnTheirControllers() {
    RootRouter root;
    // Plays the page's part: it holds the controllers handed over by routeRemoved until the test
    // lets go.
    std::shared_ptr<ServiceRegistry::DetachedRoute> held;
    connect(&root.router, &Router::routeRemoved, this,
            [&held](const RouteInstance&, std::shared_ptr<ServiceRegistry::DetachedRoute> c) {
              held = std::move(c);
            });
    QStringList covered;
    connect(&root.router, &Router::routeCovered, this,
            [&covered](const QString& id) { covered << id; });
    root.router.toNamed(QStringLiteral("/home"));
    const QString home = root.router.current()->id;
    root.router.toNamed(QStringLiteral("/chat?session_id=1"), QVariantMap{{"title", "A"}});
    root.router.toNamed(QStringLiteral("/chat?session_id=2"));
    QCOMPARE(root.router.current()->parameters.value("session_id"), QStringLiteral("2"));
    QCOMPARE(root.router.routes()[1]->arguments.toMap().value("title"), QVariant("A"));
    // Pushing the first chat covers home, even though the chat route is not opaque.
    QCOMPARE(covered.first(), home);
    QPointer<PageController> first = root.registry.find<PageController>(QStringLiteral("1"));
    QPointer<PageController> second = root.registry.find<PageController>(QStringLiteral("2"));
    QVERIFY(first && second && first != second);

    QVERIFY(root.router.pop());
    // The registry forgets tag 2 at once, but the controller lives on in held; dropping held
    // deletes it, and tag 1 is untouched.
    QVERIFY(!root.registry.isRegistered<PageController>(QStringLiteral("2")));
    QVERIFY(second); // the page has not gone yet
    QCOMPARE(second->closes, 0);
    held.reset();
    QVERIFY(!second);
    QVERIFY(first);

    // No route matches, so this pops chat 1 and stops at the last remaining route.
    root.router.popUntil([](const RouteInstance& r) { return r.path == "/settings"; });
    QCOMPARE(root.names(), QStringList{"/home"}); // the first route stays
    QVERIFY(!root.router.pop());
    QVERIFY(!root.router.canPop());
    // With only home left pop() refuses; an open dialog makes it succeed again, and the dialog
    // goes, not the route.
    root.dialogs.open = 1;
    QVERIFY(root.router.canPop());
    QVERIFY(root.router.pop());
    QCOMPARE(root.dialogs.open, 0);
  }

  void unknownNamesChangeNothing() {
    RootRouter root;
    root.router.toNamed(QStringLiteral("/home"));
    QCOMPARE(root.router.toNamed(QStringLiteral("/home/")),
             QStringLiteral("Route not found: /home/"));
    QCOMPARE(root.router.offAllNamed(QStringLiteral("/x")), QStringLiteral("Route not found: /x"));
    QCOMPARE(root.names(), QStringList{"/home"});
  }

  void unnamedPagesAreRoutesToo() {
    RootRouter root;
    root.router.toNamed(QStringLiteral("/home"));
    const QString id = root.router.pushPage({}, RouteTransition::none, false);
    QCOMPARE(root.router.currentRouteName(), QString());
    // Only the top route counts: home is still on the stack but lies under the unnamed page.
    QVERIFY(!RootRouteNavigator::isRouteActive(QStringLiteral("/home")));
    QVERIFY(root.router.removeRoute(id));
    QVERIFY(!root.router.removeRoute(id));
    QCOMPARE(root.router.currentRouteName(), QStringLiteral("/home"));
  }

  // A pushed page is awaited for the result it pops with; every other way off the stack gives
  // nothing, and the wait always ends.
  void pushedPagesGiveTheirResult_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("popped with a result") << "pop" << QVariant(QStringLiteral("picked"));
    QTest::newRow("removed with a result") << "remove" << QVariant(42);
    QTest::newRow("back") << "back" << QVariant();
    QTest::newRow("stack reset") << "reset" << QVariant();
    QTest::newRow("a route above popped") << "above" << QVariant(QStringLiteral("picked"));
    QTest::newRow("router gone") << "router gone" << QVariant();
  }
  void pushedPagesGiveTheirResult() {
    QFETCH(QString, how);
    QFETCH(QVariant, expected);
    // On the heap so that the last case can destroy the router while a page is awaited.
    auto root = std::make_unique<RootRouter>();
    Router& router = root->router;
    router.toNamed(QStringLiteral("/home"));
    Task<QVariant> named = router.toNamedForResult(QStringLiteral("/settings"));
    // The page is pushed by the call itself, not when the task is awaited, so the current route is
    // already the awaited one.
    const QString id = router.current()->id;
    QVERIFY(!named.isFinished());
    if (how == u"pop") {
      QVERIFY(router.pop(QStringLiteral("picked")));
    } else if (how == u"remove") {
      QVERIFY(router.removeRoute(id, 42));
    } else if (how == u"back") {
      QVERIFY(router.pop());
    } else if (how == u"reset") {
      router.offAllNamed(QStringLiteral("/login"));
    } else if (how == u"above") {
      // A result of the page above is not the awaited page's.
      Task<QVariant> above = router.pushPageForResult({}, RouteTransition::none);
      // The page above ends its own wait with "above" and the lower one goes on waiting; only the
      // second pop gives it "picked".
      QVERIFY(router.pop(QStringLiteral("above")));
      QCOMPARE(awaitTask(above), std::optional<QVariant>(QStringLiteral("above")));
      QVERIFY(!named.isFinished());
      QVERIFY(router.pop(QStringLiteral("picked")));
    } else {
      root.reset();
    }
    // The expected value is wrapped, so a wait that ended with an empty result differs from an
    // empty optional.
    QCOMPARE(awaitTask(named), std::optional<QVariant>(expected));
  }

  void unknownRoutesGiveNoResult() {
    RootRouter root;
    root.router.toNamed(QStringLiteral("/home"));
    QCOMPARE(awaitTask(root.router.toNamedForResult(QStringLiteral("/nowhere"))),
             std::optional<QVariant>(QVariant()));
    // An id that is not on the stack must end the wait with an empty result, or the caller would
    // hang.
    QCOMPARE(awaitTask(root.router.awaitResult(QStringLiteral("route-999"))),
             std::optional<QVariant>(QVariant()));
    QCOMPARE(root.names(), QStringList{"/home"});
  }
};

YORB_TEST(RouterTest)
#include "RouterTest.moc"
