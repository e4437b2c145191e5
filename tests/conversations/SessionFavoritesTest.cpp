// The favorite sessions against the local service: add and remove (409 and 404 count as done),
// the ids as texts, the entries and their strict parsing, the page's filter and its unfavorite.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "conversations/SessionFavoritesController.h"
#include "conversations/UserSessionFavoriteService.h"
#include "core/registry/ServiceRegistry.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::FavoriteSessionEntry;
using Json = nlohmann::json;

Q_DECLARE_METATYPE(QList<yorb::conversations::FavoriteSessionEntry>)

class SessionFavoritesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SignedInService> env_;
  // Its clients are bound through env_, so it is declared later and released first, here and in
  // cleanup.
  std::unique_ptr<conversations::UserSessionFavoriteService> service_;

  // Scripts the reply to the next request on a path, given without the /v1 prefix. One script
  // serves one request: in pageLoadsAndUnfavorites the second try already reaches the real
  // service.
  bool script(const char* path, int status, const char* body) {
    return env_->service.failNext(QString::fromLatin1(path),
                                  Json{{"status", status}, {"body", body}});
  }

private Q_SLOTS:
  void init() {
    env_ = std::make_unique<SignedInService>();
    QVERIFY(env_->ready());
    auto bind = env_->binder();
    // The service takes a function that prepares a client and returns a bool. The binder only
    // prepares, so the lambda wraps it and reports true. It holds its own copy of the binder, as
    // the local variable ends with init.
    service_ = std::make_unique<conversations::UserSessionFavoriteService>(
        [bind](http::HttpClient* client) {
          bind(client);
          return true;
        });
  }
  void cleanup() {
    service_.reset();
    env_.reset();
  }

  void addAndRemoveCountRepeatsAsDone() {
    QCOMPARE(finish(service_->add("s_alice_bob")), std::optional<bool>(true));
    QCOMPARE(finish(service_->add("s_alice_bob")), std::optional<bool>(true)); // 409
    // The repeated add left a single id, not two.
    QCOMPARE(finish(service_->listIds()), std::optional<QStringList>(QStringList{"s_alice_bob"}));
    QCOMPARE(finish(service_->remove("s_alice_bob")), std::optional<bool>(true));
    QCOMPARE(finish(service_->remove("s_alice_bob")), std::optional<bool>(true)); // 404
    QCOMPARE(finish(service_->listIds()), std::optional<QStringList>(QStringList()));
  }

  void refusalsAndErrorsAreFalse_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("code 1") << 200 << QByteArray(R"({"code":1,"msg":"no"})");
    // This service wants the number 0: a text "0" counts as a refusal.
    QTest::newRow("code as text") << 200 << QByteArray(R"({"code":"0"})");
    // The body alone would pass as a success, so this row shows that the status is checked as
    // well.
    QTest::newRow("server error") << 503 << QByteArray(R"({"code":0})");
    QTest::newRow("not json") << 200 << QByteArray("<html>");
  }
  void refusalsAndErrorsAreFalse() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QVERIFY(script("/sessions/s_alice_bob/favorite", status, body.constData()));
    // Starts capturing just before the call. Each kind of failure must leave exactly one line with
    // the add prefix, besides returning false.
    LogCapture log;
    QCOMPARE(finish(service_->add("s_alice_bob")), std::optional<bool>(false));
    QCOMPARE(log.matching("[UserSessionFavoriteService][add] ").size(), 1);
  }

  // The client is pointed at a local port where no service is expected to listen, so the request
  // fails without any HTTP reply.
  void unreachableServiceIsFalse() {
    auto broken = conversations::UserSessionFavoriteService([](http::HttpClient* client) {
      client->setBaseUrl(QStringLiteral("http://127.0.0.1:1/v1"));
      return true;
    });
    QCOMPARE(finish(broken.add("s1")), std::optional<bool>(false));
    // A failed listing gives an empty list, not an empty optional, so a caller cannot tell it from
    // a user without favorites.
    QCOMPARE(finish(broken.listIds()), std::optional<QStringList>(QStringList()));
  }

  void listsAreReadStrictly() {
    // A numeric id is accepted and turned into text: 12 becomes "12".
    QVERIFY(
        script("/sessions/favorites/ids", 200, R"({"code":0,"data":{"session_ids":[12,"s2"]}})"));
    QCOMPARE(finish(service_->listIds()), std::optional<QStringList>(QStringList{"12", "s2"}));
    // Code 0 without data reads as an empty list.
    QVERIFY(script("/sessions/favorites/ids", 200, R"({"code":0})"));
    QCOMPARE(finish(service_->listIds()), std::optional<QStringList>(QStringList()));

    // The first entry leaves out the type, the last message and the peer, to show the defaults:
    // type 1, an empty text and no nickname. The second leaves out the title and fills in the
    // others.
    QVERIFY(script("/sessions/favorites", 200,
                   R"({"code":0,"data":{"list":[{"session_id":7,"title":"T","favorited_at":1},
                      {"session_id":"g","session_type":2,"last_msg":"m","peer":{"nickname":"N"}}]}})"));
    const auto entries = finish(service_->list());
    QVERIFY(entries);
    QCOMPARE(entries->size(), 2);
    QCOMPARE(entries->at(0), (FavoriteSessionEntry{"7", 1, "T", "", std::nullopt}));
    QCOMPARE(entries->at(1), (FavoriteSessionEntry{"g", 2, "", "m", QStringLiteral("N")}));
    // The last logged request is the one list() has just made. It asks for a single page of up to
    // 200 entries from the start.
    const QString query =
        env_->requests("/sessions/favorites").back()["query"].get<std::string>().c_str();
    QVERIFY2(query.contains("limit=200") && query.contains("offset=0"), qPrintable(query));

    // One entry of the wrong shape spoils the whole list.
    QVERIFY(script(
        "/sessions/favorites", 200,
        R"({"code":0,"data":{"list":[{"session_id":"a"},{"session_id":"b","session_type":"2"}]}})"));
    // Entry "a" would be fine alone, but the text "2" as session_type in "b" makes the result
    // empty.
    QCOMPARE(finish(service_->list()),
             std::optional<QList<FavoriteSessionEntry>>(QList<FavoriteSessionEntry>()));
  }

  void filterByTitleThenNickname_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    // "ali" finds "ALIce" by its title whatever the case, and entry 2 through the nickname
    // "Natalia", as its title "Work" does not match.
    QTest::newRow("title in any case") << "ali" << QStringList{"1", "2"};
    // A query of spaces counts as no filter and keeps every entry in order.
    QTest::newRow("blank") << "   " << QStringList{"1", "2", "3"};
    QTest::newRow("nothing") << "zz" << QStringList();
  }
  void filterByTitleThenNickname() {
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    const QList<FavoriteSessionEntry> entries = {{"1", 1, "ALIce", "", std::nullopt},
                                                 {"2", 1, "Work", "", QStringLiteral("Natalia")},
                                                 {"3", 2, "Team", "", std::nullopt}};
    QStringList ids;
    for (const FavoriteSessionEntry& e : conversations::filterFavorites(entries, query))
      ids << e.sessionId;
    QCOMPARE(ids, shown);
  }

  void pageLoadsAndUnfavorites() {
    QVERIFY(finish(service_->add("s_alice_bob")));
    // Declared before the page, which holds a pointer to it, so that it is destroyed after the
    // page.
    core::ServiceRegistry registry;
    conversations::SessionFavoritesController page(service_.get(), &registry);
    // Loading is already true on a new page, before loadFavorites is called, and turns false once
    // the load is done.
    QVERIFY(page.loading.value());
    QVERIFY(finish(page.loadFavorites()));
    QVERIFY(!page.loading.value());
    QCOMPARE(page.entries.value().size(), 1);
    QCOMPARE(page.entries.value().first().peerNickname, std::optional<QString>("bob"));

    // The 500 makes the first try fail, and the entry must then stay on the page: it is removed
    // only after the service has agreed.
    QVERIFY(script("/sessions/s_alice_bob/favorite", 500, "{}"));
    QCOMPARE(finish(page.unfavorite("s_alice_bob")), std::optional<bool>(false));
    QCOMPARE(page.entries.value().size(), 1);
    // The script is used up, so this try succeeds and the entry goes without another loadFavorites
    // call from the test.
    QCOMPARE(finish(page.unfavorite("s_alice_bob")), std::optional<bool>(true));
    QVERIFY(page.entries.value().isEmpty());
  }
};

YORB_TEST(SessionFavoritesTest)
#include "SessionFavoritesTest.moc"
