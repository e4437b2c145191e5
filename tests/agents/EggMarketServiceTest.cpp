// The marketplace client against the local service: the envelope rules over real replies, the
// egg records' defaults, the search's query and the install's body.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/EggMarketService.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::Egg;
using agents::EggMarketService;
using test::finish;
using Json = nlohmann::json;

// Each test gets its own service and client, so scripted replies and recorded requests of one test
// cannot reach the next.
class EggMarketServiceTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<EggMarketService> market_;

private Q_SLOTS:
  void init() {
    // The translation table is shared by the whole process, so it is emptied first; entries set by
    // another test could change the texts compared here.
    i18n::setTranslationTable({});
    env_ = std::make_unique<test::SignedInService>();
    // Stops here with the service's own error text if it did not start, before a client is bound
    // to it.
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    market_ = std::make_unique<EggMarketService>();
    market_->bindAuth(env_->binder());
  }
  void cleanup() {
    // The client was bound to the environment's sign-in, so it goes before the environment.
    market_.reset();
    env_.reset();
  }

  void clientHasTheMarketplaceLimits() {
    // A client without bindAuth is enough, as the limits are set on construction: 10 seconds to
    // connect, 15 to receive.
    EggMarketService fresh;
    QCOMPARE(fresh.client()->options().connectTimeoutMs, 10000);
    QCOMPARE(fresh.client()->options().receiveTimeoutMs, 15000);
  }

  // Each body is what the service answers to a search; error: the failure's text, empty for a
  // success.
  void envelope_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("eggs");
    // A reply without a code counts as a success, so its one egg is read.
    QTest::newRow("no code, data") << "{'data':{'list':[{'id':'e1'}]}}"
                                   << "" << 1;
    QTest::newRow("code text 0") << "{'code':'0','data':{'list':[]}}"
                                 << "" << 0;
    // Data of the wrong shape under a good code is an empty page, not a failure.
    QTest::newRow("code 0, data not a map") << "{'code':0,'data':[1]}"
                                            << "" << 0;
    // A msg of blanks counts as missing and gives way to the general text; the next row shows that
    // a real msg is trimmed and used.
    QTest::newRow("code 1, blank msg") << "{'code':1,'msg':'  '}"
                                       << "Exception: Request failed" << 0;
    QTest::newRow("code 1, msg") << "{'code':1,'msg':' Market closed '}"
                                 << "Exception: Market closed" << 0;
    // The list holds a valid egg, but a code that cannot be read as an integer is a failure, and
    // the data is not looked at.
    QTest::newRow("code not an integer") << "{'code':'E42','data':{'list':[{'id':'e1'}]}}"
                                         << "Exception: Request failed" << 0;
    QTest::newRow("code an object") << "{'code':{'n':0},'data':{'list':[]}}"
                                    << "Exception: Request failed" << 0;
    // Valid JSON that is not a map has no envelope at all, which gives a text of its own instead
    // of "Request failed".
    QTest::newRow("an array") << "[1,2]"
                              << "Exception: Invalid response" << 0;
    // Of the four items only the map with id e2 becomes an egg; the number, the text and the null
    // are dropped without failing the page.
    QTest::newRow("non-map list items skipped")
        << "{'code':0,'data':{'list':[1,'x',{'id':'e2'},null]}}"
        << "" << 1;
  }
  void envelope() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    QFETCH(int, eggs);
    body.replace(QLatin1Char('\''), QLatin1Char('"')); // the table writes JSON with single quotes
    // Despite its name, failNext scripts any reply. With status 200 the body passes the HTTP
    // layer, so only the envelope rules decide the outcome.
    QVERIFY(env_->service.failNext(QStringLiteral("/eggs/search"),
                                   Json{{"status", 200}, {"body", body.toStdString()}}));
    const auto page = finish(market_->search({}, 1, 20));
    QVERIFY(page);
    // A success is mapped to an empty text, so one comparison covers both outcomes and a failing
    // row shows the unexpected message.
    QCOMPARE(page->ok() ? QString() : page->error().message, error);
    if (page->ok()) QCOMPARE(page->value().eggs.size(), eggs);
  }

  void transportFailureKeepsTheClientsText() {
    QVERIFY(env_->service.failNext(QStringLiteral("/eggs/search"), Json{{"status", 503}}));
    const auto page = finish(market_->search({}, 1, 20));
    QVERIFY(page && !page->ok());
    // The prefix marks failures found in the envelope, as in the rows above. An HTTP failure such
    // as 503 must come through without it, but still with some text to show.
    QVERIFY(!page->error().message.startsWith(QStringLiteral("Exception: ")));
    QVERIFY(!page->error().message.isEmpty());
  }

  void eggDefaults() {
    // The id is trimmed, and fields missing from the record take their defaults.
    const Egg bare = Egg::fromJson(Json{{"id", " e1 "}});
    QCOMPARE(bare.id, QStringLiteral("e1"));
    QCOMPARE(bare.color, QStringLiteral("#D97706"));
    QCOMPARE(bare.emoji, QStringLiteral("🌍"));
    // A null color counts as missing and takes the default, while an empty text on the next line
    // is a given value and stays empty.
    QCOMPARE(Egg::fromJson(Json{{"color", nullptr}}).color, QStringLiteral("#D97706"));
    QCOMPARE(Egg::fromJson(Json{{"color", ""}}).color, QString());
    // Counts are read leniently: the text "12" gives 12, 3.9 is cut to 3 rather than rounded to 4,
    // and unreadable text gives 0.
    QCOMPARE(Egg::fromJson(Json{{"install_count", "12"}}).installCount, 12);
    QCOMPARE(Egg::fromJson(Json{{"install_count", 3.9}}).installCount, 3);
    QCOMPARE(Egg::fromJson(Json{{"install_count", "x"}}).installCount, 0);
    // Items are turned into text and blank ones dropped, so "codex", " ", 7 leaves "codex" and
    // "7". A bare text in place of the array, checked next, gives an empty list and not a list of
    // one.
    QCOMPARE(Egg::fromJson(Json{{"existing_agent_client_types", Json::array({"codex", " ", 7})}})
                 .existingAgentClientTypes,
             QStringList({QStringLiteral("codex"), QStringLiteral("7")}));
    QCOMPARE(Egg::fromJson(Json{{"existing_agent_client_types", "codex"}}).existingAgentClientTypes,
             QStringList());
    // The permission is read strictly, unlike the counts: the text "true" does not grant it, only
    // a JSON boolean does.
    QCOMPARE(Egg::fromJson(Json{{"can_create_agent", "true"}}).canCreateAgent, false);
    QCOMPARE(Egg::fromJson(Json{{"can_create_agent", true}}).canCreateAgent, true);
  }

  void chooseExecutorStatusIgnoresCaseAndBlanks() {
    // The status is trimmed and compared without regard to case; the status is also the failure
    // message, so the failing spelling is shown.
    for (const char* status : {"choose_executor", " CHOOSE_Executor "}) {
      const auto result = agents::EggInstallResult::fromJson(Json{{"status", status}});
      QVERIFY2(result.choosesExecutor(), status);
    }
    QVERIFY(!agents::EggInstallResult::fromJson(Json{{"status", "started"}}).choosesExecutor());
  }

  void searchSendsTheKeywordOnlyWhenNotBlank() {
    // Drops what was recorded before, so that sent[0] and sent[1] below are the two searches of
    // this test.
    env_->clearRequests();
    const auto hot = finish(market_->search(QStringLiteral("   "), 2, 20));
    QVERIFY(hot && hot->ok());
    QCOMPARE(hot->value().page, 2);
    QCOMPARE(hot->value().eggs.size(), 20);
    QVERIFY(hot->value().hasMore);
    const auto found = finish(market_->search(QStringLiteral(" forge "), 1, 30));
    QVERIFY(found && found->ok());
    // Checked before the loop, which would pass without testing anything on an empty result.
    QVERIFY(!found->value().eggs.isEmpty());
    for (const Egg& egg : found->value().eggs)
      QVERIFY2(egg.name.contains(QStringLiteral("Forge")), qPrintable(egg.name));
    const Json sent = env_->requests(QStringLiteral("/eggs/search"));
    QCOMPARE(sent.size(), size_t(2));
    // The blank keyword is left out of the query altogether instead of being sent empty; " forge "
    // is sent trimmed.
    QCOMPARE(QString::fromStdString(sent[0]["query"]), QStringLiteral("page=2&page_size=20"));
    QCOMPARE(QString::fromStdString(sent[1]["query"]),
             QStringLiteral("keyword=forge&page=1&page_size=30"));
  }

  void installSendsOnlyTheGivenAgents() {
    env_->clearRequests();
    QVERIFY(env_->service.failNext(
        QStringLiteral("/eggs/install"),
        Json{{"status", 200},
             {"body",
              QString::fromLatin1("{'code':0,'data':{'status':' started ','session_id':' s1 ',"
                                  "'candidates':[{'agent_id':' a1 '},3]}}")
                  .replace(QLatin1Char('\''), QLatin1Char('"'))
                  .toStdString()}}));
    // The last two arguments are the optional agents, one blank and one null. Neither may appear
    // in the body.
    const auto result =
        finish(market_->install(QStringLiteral(" egg_001 "), 2, QStringLiteral(" k1 "),
                                QStringLiteral("create_new"), QStringLiteral(" "), QString()));
    QVERIFY(result && result->ok());
    QCOMPARE(result->value().status, QStringLiteral("started"));
    QCOMPARE(result->value().sessionId, QStringLiteral("s1"));
    // The candidate 3 is not a map and is skipped, so one of two remains, with its id trimmed.
    QCOMPARE(result->value().candidates.size(), 1);
    QCOMPARE(result->value().candidates[0].agentId, QStringLiteral("a1"));
    const Json sent = env_->requests(QStringLiteral("/eggs/install"));
    QCOMPARE(sent.size(), size_t(1));
    // Compares the whole body, so an additional key, such as an agent id sent empty, would fail
    // here.
    QCOMPARE(sent[0]["body"], (Json{{"egg_id", "egg_001"},
                                    {"version", 2},
                                    {"idempotency_key", "k1"},
                                    {"install_mode", "create_new"}}));
  }
};

YORB_TEST(EggMarketServiceTest)
#include "EggMarketServiceTest.moc"
