// The favourite host paths against the local service, and the browser state's favourite
// operations over them.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileBrowserState.h"
#include "connector/remote/UserFavoritePathService.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using core::Outcome;
using core::Task;
using test::finish;
using test::SignedInService;
using Json = nlohmann::json;

// Runs UserFavoritePathService against a signed-in local service, and then RemoteFileBrowserState
// on top of the same service. Each test gets a new environment and a service bound to it. finish()
// turns a task into an optional, so a call that returns an optional itself is checked on two
// levels: the outer one for the call, the inner one for its answer. The browser test fakes the
// directory listing alone, while its favourites still go through the real service.
class FavoritePathsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SignedInService> env_;
  // Works through env_'s binder, so it is declared after env_ and is destroyed before it;
  // cleanup() keeps the same order.
  std::unique_ptr<UserFavoritePathService> service_;

private Q_SLOTS:
  void init() {
    env_ = std::make_unique<SignedInService>();
    QVERIFY(env_->ready());
    service_ = std::make_unique<UserFavoritePathService>(nullptr, env_->binder());
  }
  void cleanup() {
    service_.reset();
    env_.reset();
  }

  // Add, list and delete; a duplicate add is none, silently; the delete's id goes as one
  // path segment.
  void addListDelete() {
    // The outer optional says the call gave a result, the inner one that a favourite was created.
    const auto added = finish(service_->add("/srv/app", "app", true, "host-a"));
    QVERIFY(added && *added);
    QCOMPARE((*added)->path, QStringLiteral("/srv/app"));
    QCOMPARE((*added)->name, QStringLiteral("app"));
    QVERIFY((*added)->isDirectory);
    QCOMPARE((*added)->machineName, QStringLiteral("host-a"));
    QVERIFY(!(*added)->id.isEmpty());
    // Capture starts after the first add, so what it holds comes from the duplicate and the calls
    // after it.
    test::LogCapture log;
    const auto twice = finish(service_->add("/srv/app", "app", true, "host-a"));
    QVERIFY(twice && !*twice);
    QVERIFY(log.matching("[UserFavoritePathService]").isEmpty());
    // The same path on another machine is another favourite.
    const auto other = finish(service_->add("/srv/app", "app", true, "host-b"));
    QVERIFY(other && *other);
    const auto listed = finish(service_->list());
    QVERIFY(listed);
    QCOMPARE(listed->size(), 2);
    // The host-b favourite was added second and is listed first: the newest leads.
    QCOMPARE(listed->first().machineName, QStringLiteral("host-b"));
    QCOMPARE(finish(service_->remove((*added)->id)), std::optional<bool>(true));
    // Removing an id that is already gone is still an answered call, with false as its result.
    QCOMPARE(finish(service_->remove((*added)->id)), std::optional<bool>(false));
    QCOMPARE(finish(service_->list())->size(), 1);
    // The slash and the question mark must be escaped, or the id would split into more segments
    // and a query; "a/b?c" goes out as a%2Fb%3Fc.
    QCOMPARE(finish(service_->remove(QStringLiteral("a/b?c"))), std::optional<bool>(false));
    const Json deletes = env_->requests("/users/favorites/paths/a%2Fb%3Fc");
    QCOMPARE(int(deletes.size()), 1);
  }

  void refusalsGiveTheNeutralResult_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    // A status of 200 is not enough for success: a nonzero code in the reply counts as a refusal
    // too.
    QTest::newRow("code 7") << 200 << 7;
    QTest::newRow("server error") << 503 << 0;
  }
  void refusalsGiveTheNeutralResult() {
    QFETCH(int, status);
    QFETCH(int, code);
    // One favourite is stored first, so the empty list below can come only from the refusal.
    QVERIFY(finish(service_->add("/a", "a", false)));
    for (const char* path : {"/users/favorites/paths/list", "/users/favorites/paths/add"})
      QVERIFY(env_->service.failNext(QString::fromLatin1(path),
                                     Json{{"status", status}, {"code", code}}));
    QCOMPARE(finish(service_->list())->size(), 0);
    // The expected value is a filled outer optional around an empty inner one: the call ended, and
    // nothing was added.
    QCOMPARE(finish(service_->add("/b", "b", false)),
             std::optional<std::optional<FavoritePath>>(std::optional<FavoritePath>()));
  }

  // The browser's favourites: loaded once, a star toggles one of the current machine (and only
  // that machine), opening a file favourite lists its folder.
  void browserFavorites() {
    QStringList listed;
    RemoteFileBrowserController::Setup setup;
    setup.listDirectory = [&listed](std::optional<QString> folder,
                                    RemoteFileListOptions) -> Task<Outcome<RemoteFileListing>> {
      listed << folder.value_or("<default>");
      RemoteFileListing listing;
      listing.currentPath = folder.value_or("/home/me");
      listing.machineName = QStringLiteral("host-a");
      co_return Outcome<RemoteFileListing>::success(listing);
    };
    QObject owner;
    auto* controller = new RemoteFileBrowserController(std::move(setup), &owner);
    // The listing's machine name, host-a, is what the state later takes as the current machine, so
    // this load comes first.
    QVERIFY(finish(controller->loadDirectory()));
    QVERIFY(finish(service_->add("/srv/app/main.go", "main.go", false, "host-b")));
    RemoteFileBrowserState state(controller, {}, service_.get(), {});
    QVERIFY(finish(state.loadFavorites()));
    QCOMPARE(state.favorites().size(), 1);
    QVERIFY(!state.isFavorite("/srv/app/main.go")); // another machine's

    RemoteFileEntry main;
    main.id = "/srv/app/main.go";
    main.name = "main.go";
    // The path matches host-b's favourite, yet the toggle adds one for host-a and leaves the
    // other; the second toggle removes only the host-a one.
    QVERIFY(finish(state.toggleFavorite(main)));
    QCOMPARE(state.favorites().size(), 2);
    QVERIFY(state.isFavorite("/srv/app/main.go"));
    QCOMPARE(state.favorites().first().machineName, QStringLiteral("host-a"));
    QVERIFY(finish(state.toggleFavorite(main)));
    QCOMPARE(state.favorites().size(), 1);
    QVERIFY(!state.isFavorite("/srv/app/main.go"));

    state.setFavoritesPaneShown(true);
    // The favourite left is the file /srv/app/main.go, so its parent /srv/app is listed and
    // becomes the only crumb.
    QVERIFY(finish(state.openFavorite(state.favorites().first())));
    QVERIFY(!state.favoritesPaneShown());
    QCOMPARE(listed.last(), QStringLiteral("/srv/app"));
    QCOMPARE(controller->crumbs().size(), 1);
    QCOMPARE(controller->crumbs().last().name, QStringLiteral("app"));
  }
};

YORB_TEST(FavoritePathsTest)
#include "FavoritePathsTest.moc"
