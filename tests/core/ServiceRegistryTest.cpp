#include "TestRegistry.h"

#include "core/async/Awaiters.h"
#include "core/async/TaskCombinators.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"

#include <QPointer>
#include <QtTest/QtTest>

#include <memory>
#include <stdexcept>

using namespace yorb::core;

namespace {

// Records its life in a shared journal, so a test can see creation, onClose and deletion.
struct Journal {
  QStringList events;
};

class Controller : public QObject {
public:
  Controller(Journal& journal, QString name) : journal_(journal), name_(std::move(name)) {
    journal_.events << "new " + name_;
  }
  ~Controller() override { journal_.events << "delete " + name_; }
  void onClose() { journal_.events << "close " + name_; }
  const QString& name() const { return name_; }
  Journal& journal() { return journal_; }

private:
  Journal& journal_;
  QString name_;
};

class HomeController : public Controller {
  using Controller::Controller;
};
class ReportService : public Controller {
  using Controller::Controller;
};
class CallController : public Controller {
  using Controller::Controller;
};
class ChatController : public Controller {
  using Controller::Controller;
};

// With the lifecycle hooks the registry runs.
class ReadyController : public Controller {
public:
  using Controller::Controller;
  void onInit() { journal().events << "init " + name(); }
  void onReady() { journal().events << "ready " + name(); }
};

// Not a QObject, and without a close hook.
struct PlainHelper {
  int value = 7;
};

} // namespace

class ServiceRegistryTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void putFindRemove() {
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    QVERIFY(!registry.isRegistered<HomeController>());
    QCOMPARE(registry.find<HomeController>(), nullptr);

    auto* home = registry.put(new HomeController(journal, "home"));
    QVERIFY(registry.isRegistered<HomeController>());
    QCOMPARE(registry.find<HomeController>(), home);
    QCOMPARE(registry.find<PlainHelper>(), nullptr); // by type: another type finds nothing

    // A put over a registered type replaces (and deletes) the previous instance.
    auto* second = registry.put(new HomeController(journal, "home2"));
    QCOMPARE(registry.find<HomeController>(), second);
    QVERIFY(registry.remove<HomeController>());
    QVERIFY(!registry.isRegistered<HomeController>());
    QCOMPARE(journal.events, (QStringList{"new home", "new home2", "close home", "delete home",
                                          "close home2", "delete home2"}));

    // Permanent entries go only when forced.
    registry.put(new CallController(journal, "call"), {.permanent = true});
    QVERIFY(!registry.remove<CallController>());
    QVERIFY(registry.isRegistered<CallController>());
    QVERIFY(registry.remove<CallController>({}, true));

    registry.put(std::make_unique<PlainHelper>());
    QCOMPARE(registry.find<PlainHelper>()->value, 7);
  }

  void lazyIsBuiltAtFirstFindAndRepeatsAreIgnored() {
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    QVERIFY(registry.lazyPut<HomeController>([&] { return new HomeController(journal, "first"); }));
    QVERIFY(journal.events.isEmpty());
    QVERIFY(registry.isRegistered<HomeController>());
    QVERIFY(!registry.isCreated<HomeController>());
    QVERIFY(
        !registry.lazyPut<HomeController>([&] { return new HomeController(journal, "other"); }));
    QCOMPARE(registry.find<HomeController>()->name(), QStringLiteral("first"));
    QCOMPARE(registry.find<HomeController>()->name(), QStringLiteral("first"));
    QCOMPARE(journal.events, QStringList{"new first"});

    // Tags keep instances of one type apart.
    registry.lazyPut<ChatController>([&] { return new ChatController(journal, "c1"); },
                                     {.tag = "chat:1"});
    registry.lazyPut<ChatController>([&] { return new ChatController(journal, "c2"); },
                                     {.tag = "chat:2"});
    QCOMPARE(registry.find<ChatController>("chat:2")->name(), QStringLiteral("c2"));
    QCOMPARE(registry.find<ChatController>("chat:1")->name(), QStringLiteral("c1"));
    QVERIFY(!registry.isRegistered<ChatController>());
  }

  // What a route's binding registered goes with the route: lazy controllers are deleted (close
  // hook first), recreated ones come back fresh at the next lookup, permanent ones stay, and so
  // does everything registered outside any route.
  void removingARoute() {
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    registry.put(new CallController(journal, "early")); // before any route
    {
      ServiceRegistry::RouteScope scope(registry, "/report#1");
      registry.lazyPut<HomeController>([&] { return new HomeController(journal, "lazy"); });
      registry.lazyPut<ReportService>([&] { return new ReportService(journal, "report"); },
                                      {.recreate = true});
      registry.put(new ChatController(journal, "kept"), {.tag = "p", .permanent = true});
      registry.put(new ChatController(journal, "once"), {.tag = "o"});
    }
    ReportService* firstReport = registry.find<ReportService>();
    QVERIFY(registry.find<HomeController>());
    journal.events.clear();

    registry.removeRoute("/report#1");
    QVERIFY(!registry.isRegistered<HomeController>());
    QVERIFY(!registry.isRegistered<ChatController>("o"));
    QVERIFY(registry.isRegistered<ReportService>());
    QVERIFY(!registry.isCreated<ReportService>());
    QVERIFY(registry.find<ChatController>("p"));
    QVERIFY(registry.find<CallController>());
    for (const char* name : {"report", "lazy", "once"}) {
      QVERIFY(journal.events.indexOf(QStringLiteral("close ") + name) >= 0);
      QVERIFY(journal.events.indexOf(QStringLiteral("close ") + name) <
              journal.events.indexOf(QStringLiteral("delete ") + name));
    }
    QVERIFY(!journal.events.join(' ').contains("kept"));

    journal.events.clear();
    ReportService* fresh = registry.find<ReportService>();
    QVERIFY(fresh);
    QCOMPARE(journal.events, QStringList{"new report"}); // a new instance, not the old one
    Q_UNUSED(firstReport);
  }

  // Another route of the same binding registers nothing new while the first route's controller
  // lives; removing that other route leaves it, removing the first deletes it.
  void repeatedBindingKeepsTheFirstRoutesController() {
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    auto bind = [&](const QString& route) {
      ServiceRegistry::RouteScope scope(registry, route);
      registry.lazyPut<HomeController>(
          [&journal, route] { return new HomeController(journal, route); });
    };
    bind("/home#1");
    HomeController* home = registry.find<HomeController>();
    bind("/home#2");
    QCOMPARE(registry.find<HomeController>(), home);
    registry.removeRoute("/home#2");
    QCOMPARE(registry.find<HomeController>(), home);
    registry.removeRoute("/home#1");
    QVERIFY(!registry.isRegistered<HomeController>());
  }

  void instanceDeletedElsewhereLeavesTheRegistry() {
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    registry.lazyPut<HomeController>([&] { return new HomeController(journal, "a"); });
    registry.lazyPut<ReportService>([&] { return new ReportService(journal, "r"); },
                                    {.recreate = true});
    delete registry.find<HomeController>();
    QVERIFY(!registry.isRegistered<HomeController>());
    delete registry.find<ReportService>();
    QVERIFY(registry.find<ReportService>()); // the recreated factory builds the next one
    QCOMPARE(journal.events.count("new r"), 2);
  }

  // A factory that removes its own registration: what it built has no owner and is deleted.
  void removedWhileBeingBuilt() {
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    registry.lazyPut<HomeController>([&] {
      registry.remove<HomeController>();
      return new HomeController(journal, "orphan");
    });
    QCOMPARE(registry.find<HomeController>(), nullptr);
    QVERIFY(!registry.isRegistered<HomeController>());
    QCOMPARE(journal.events, (QStringList{"new orphan", "close orphan", "delete orphan"}));
  }

  void putAsyncRegistersWhatTheBuilderGives() {
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    Task<HomeController*> built = registry.putAsync<HomeController>([&]() -> Task<HomeController*> {
      co_await delay(1);
      co_return new HomeController(journal, "async");
    });
    QVERIFY(!registry.isRegistered<HomeController>());
    QTRY_VERIFY_WITH_TIMEOUT(built.isFinished(), 2000);
    QCOMPARE(registry.find<HomeController>(), *built.result());
    QVERIFY(registry.remove<HomeController>()); // not permanent
  }

  // Registered under the route in force when it started, whatever is in force when it ends; when
  // that route goes before the builder ends, what it builds is deleted.
  void putAsyncBelongsToTheRouteItStartedIn_data() {
    QTest::addColumn<bool>("removedWhileBuilding");
    QTest::newRow("route removed after") << false;
    QTest::newRow("route removed while building") << true;
  }
  void putAsyncBelongsToTheRouteItStartedIn() {
    QFETCH(bool, removedWhileBuilding);
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    auto builder = [&]() -> Task<HomeController*> {
      co_await delay(1);
      co_return new HomeController(journal, "async");
    };
    Task<HomeController*> built;
    {
      ServiceRegistry::RouteScope scope(registry, "/home#1");
      built = registry.putAsync<HomeController>(builder);
    }
    ServiceRegistry::RouteScope other(registry, "/other#1"); // in force when it ends
    if (removedWhileBuilding) registry.removeRoute("/home#1");
    QTRY_VERIFY_WITH_TIMEOUT(built.isFinished(), 2000);
    if (removedWhileBuilding) {
      QCOMPARE(*built.result(), nullptr);
      QCOMPARE(journal.events, (QStringList{"new async", "close async", "delete async"}));
    } else {
      QVERIFY(registry.find<HomeController>());
      registry.removeRoute("/other#1");
      QVERIFY(registry.isRegistered<HomeController>());
      registry.removeRoute("/home#1");
    }
    QVERIFY(!registry.isRegistered<HomeController>());
  }

  // Two bindings hold their scopes across a wait and close them out of order: each registration
  // still goes to the latest scope open, and nothing later lands on a closed route.
  void scopesClosedOutOfOrder() {
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    auto first = std::make_unique<ServiceRegistry::RouteScope>(registry, "/a#1");
    auto second = std::make_unique<ServiceRegistry::RouteScope>(registry, "/b#1");
    first.reset();
    registry.put(new ChatController(journal, "in b"), {.tag = "b"});
    second.reset();
    registry.put(new CallController(journal, "global"));
    registry.removeRoute("/a#1");
    QVERIFY(registry.isRegistered<ChatController>("b"));
    QVERIFY(registry.isRegistered<CallController>());
    registry.removeRoute("/b#1");
    QVERIFY(!registry.isRegistered<ChatController>("b"));
    QVERIFY(registry.isRegistered<CallController>());
  }

  // A factory that threw is logged, leaves nothing behind, and the next find builds afresh.
  void factoryThatThrewIsTriedAgain() {
    QStringList log;
    setLogHook([&log](const QString& line) { log << line; });
    Journal journal; // outlives the registry, which writes to it as it goes
    ServiceRegistry registry;
    int calls = 0;
    registry.lazyPut<HomeController>([&]() -> HomeController* {
      if (++calls == 1) throw std::runtime_error("disk full");
      return new HomeController(journal, "second try");
    });
    QCOMPARE(registry.find<HomeController>(), nullptr);
    setLogHook({});
    QVERIFY(log.join('\n').contains(QStringLiteral("failed: disk full")));
    QVERIFY(registry.isRegistered<HomeController>());
    HomeController* built = registry.find<HomeController>();
    QVERIFY(built);
    QCOMPARE(built->name(), QStringLiteral("second try"));
    QCOMPARE(calls, 2);
  }

  // onInit as soon as an instance is registered or built; onReady on the next turn of the event
  // loop, and never for an instance that is gone by then.
  void lifecycleHooks() {
    Journal journal;
    ServiceRegistry registry;
    registry.put(new ReadyController(journal, "put"));
    registry.lazyPut<ReadyController>([&] { return new ReadyController(journal, "lazy"); },
                                      {.tag = "l"});
    registry.lazyPut<ReadyController>([&] { return new ReadyController(journal, "gone"); },
                                      {.tag = "g"});
    QCOMPARE(journal.events, (QStringList{"new put", "init put"}));
    registry.find<ReadyController>("l");
    registry.find<ReadyController>("g");
    registry.remove<ReadyController>("g");
    QCOMPARE(journal.events.mid(2, 4),
             (QStringList{"new lazy", "init lazy", "new gone", "init gone"}));
    QVERIFY(!journal.events.join(' ').contains("ready"));
    QTRY_VERIFY_WITH_TIMEOUT(journal.events.contains("ready lazy"), 2000);
    QVERIFY(journal.events.contains("ready put"));
    QVERIFY(!journal.events.contains("ready gone"));
  }

  // A taken route's entries are gone at once (its binding can register afresh), its instances
  // live until the taker lets go, latest first; one deleted meanwhile is left alone.
  void takingARoute() {
    Journal journal;
    ServiceRegistry registry;
    {
      ServiceRegistry::RouteScope scope(registry, "/agent/edit#1");
      registry.lazyPut<HomeController>([&] { return new HomeController(journal, "a"); });
      registry.lazyPut<ReportService>([&] { return new ReportService(journal, "b"); },
                                      {.recreate = true});
      registry.put(new ChatController(journal, "c"));
    }
    registry.find<HomeController>();
    registry.find<ReportService>();
    QPointer<ChatController> chat = registry.find<ChatController>();
    journal.events.clear();

    std::shared_ptr<ServiceRegistry::DetachedRoute> taken = registry.takeRoute("/agent/edit#1");
    QVERIFY(!registry.isRegistered<HomeController>());
    QVERIFY(!registry.isRegistered<ChatController>());
    QVERIFY(registry.isRegistered<ReportService>());
    QVERIFY(!registry.isCreated<ReportService>());
    QVERIFY(journal.events.isEmpty());
    delete chat.data();
    journal.events.clear();
    taken.reset();
    QCOMPARE(journal.events, (QStringList{"close b", "delete b", "close a", "delete a"}));
    QVERIFY(registry.takeRoute(QString())->isEmpty());
  }

  void destroyingTheRegistryDeletesLatestFirst() {
    Journal journal;
    {
      ServiceRegistry registry;
      registry.put(new HomeController(journal, "1"));
      registry.lazyPut<ReportService>([&] { return new ReportService(journal, "3"); });
      registry.put(new CallController(journal, "2"));
      registry.find<ReportService>();
      journal.events.clear();
    }
    QCOMPARE(journal.events,
             (QStringList{"close 3", "delete 3", "close 2", "delete 2", "close 1", "delete 1"}));
  }
};

YORB_TEST(ServiceRegistryTest)
#include "ServiceRegistryTest.moc"
