// The relay gateway client against the local service: what counts as success (HTTP 200 and the
// number 0 as `code`), how lists, records and the model map are read from real replies, the
// credential request's bodies and refusals, and the paths of agent ids.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "connector/relay/GatewayRelayService.h"

#include <QtTest/QtTest>

using namespace yorb;
using connector::GatewayRelayService;
using Json = nlohmann::json;

namespace {

// Keeps the map's own order, so comparing the resulting list checks the order of the pairs as well
// as their content.
QStringList mapText(const connector::GatewayModelMap& map) {
  QStringList out;
  for (const auto& [client, target] : map)
    out << client + u'=' + target;
  return out;
}

} // namespace

// All tests share one signed-in environment and one service, and Qt Test runs the slots in the
// order they are declared. The seeded values must be read before savesAndCreatesTopups stores
// other relay settings, so a test that writes belongs after readsTheSeededGateway.
class GatewayRelayServiceTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Runs once before the other tests. The environment has to be ready before its binder gives the
  // service its sign-in.
  void initTestCase() {
    QVERIFY(env_.ready());
    service_.bindAuth(env_.binder());
  }

  void readsTheSeededGateway() {
    const auto models = test::finish(service_.listModels());
    QVERIFY(models);
    // The counts and values here mirror the seeded data and change with it. A failed QCOMPARE
    // leaves the test, so checking the size first keeps the at() calls below in range.
    QCOMPARE(models->size(), 6);
    QCOMPARE(models->at(0).inputPricePerM, QStringLiteral("3"));
    QCOMPARE(models->at(1).inputPricePerM, QStringLiteral("15")); // a number, as text
    QCOMPARE(models->at(2).inputPricePerM, QStringLiteral("0.8"));

    // The reply's order, not the keys' order; the empty key and the null value are dropped.
    const auto settings = test::finish(service_.getRelaySettings());
    // Two layers are tested here and in the tests below: the outer one says that the awaited call
    // finished, the inner one that the service got a usable answer. A refused call still has the
    // outer layer, with nothing inside.
    QVERIFY(settings && *settings);
    QCOMPARE((*settings)->defaultModel, QStringLiteral("claude-sonnet-4-5"));
    QCOMPARE(mapText((*settings)->modelMap),
             (QStringList{"gpt-5=gpt-5-codex", "claude-opus-4-8=claude-sonnet-4-5",
                          "kimi-k2=deepseek-chat"}));

    // Objects only; the text true is not supported.
    const auto agents = test::finish(service_.listAgents());
    QVERIFY(agents);
    QCOMPARE(agents->size(), 3);
    QVERIFY(agents->at(0).supported);
    QVERIFY(!agents->at(1).supported);
    QCOMPARE(agents->at(1).relayModel, QString());
    QCOMPARE(agents->at(2).agentId, QStringLiteral("ag_cloud_qwen"));

    const auto wallet = test::finish(service_.getWallet());
    QVERIFY(wallet && *wallet);
    // Amounts stay text from the reply to the caller, so all six decimals survive without a trip
    // through floating point.
    QCOMPARE((*wallet)->balance, QStringLiteral("12.345678"));
    const auto ledger = test::finish(service_.listLedger());
    QVERIFY(ledger && ledger->size() == 3);
    QCOMPARE(ledger->at(1).cost, QStringLiteral("0.5"));
    QCOMPARE(ledger->at(1).status, QStringLiteral("failed"));
    const auto topups = test::finish(service_.listTopups());
    QVERIFY(topups && topups->size() == 2);
    // A top-up with no payment channel to show is still listed, with an empty text in that field.
    QCOMPARE(topups->at(1).paymentChannel, QString());
    QCOMPARE(topups->at(1).creditedAmount, QStringLiteral("5"));

    // The log may hold earlier ledger requests, so the last one is looked at. listLedger was
    // called without arguments, which makes this the default paging.
    const Json sent = env_.requests(QStringLiteral("/gateway/wallet/ledger"));
    QVERIFY(!sent.empty());
    QCOMPARE(QString::fromStdString(sent.back()["query"].get<std::string>()),
             QStringLiteral("page=1&page_size=20"));
  }

  // Scripted replies of one path: anything but status 200 with the number 0 is the empty result.
  void envelopeRules_data() {
    // The expected column is the text that envelopeRules builds from the parsed reply: entries
    // joined by commas, or "none" when there are no entries.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QString models = QStringLiteral("/gateway/models");
    const QString wallet = QStringLiteral("/gateway/wallet");
    const QString topups = QStringLiteral("/gateway/wallet/topups");
    const QString settings = QStringLiteral("/gateway/relay-settings");
    const QString agents = QStringLiteral("/gateway/agents");
    // The bodies of this row and the next two hold a well-formed list with one model, so only the
    // code or the status can be the reason for an empty result.
    QTest::newRow("code as text") << models << 200
                                  << QByteArray(R"({"code":"0","data":{"items":[{"model":"m"}]}})")
                                  << "none";
    QTest::newRow("status 201") << models << 201
                                << QByteArray(R"({"code":0,"data":{"items":[{"model":"m"}]}})")
                                << "none";
    QTest::newRow("code 1") << models << 200
                            << QByteArray(R"({"code":1,"data":{"items":[{"model":"m"}]}})")
                            << "none";
    QTest::newRow("not JSON") << models << 200 << QByteArray("<html>") << "none";
    QTest::newRow("items an object")
        << models << 200 << QByteArray(R"({"code":0,"data":{"items":{"model":"m"}}})") << "none";
    // Entries that are not objects are skipped one by one and do not spoil the list: of five
    // entries the number, the text and the null go, a and b stay.
    QTest::newRow("mixed list")
        << models << 200
        << QByteArray(R"({"code":0,"data":{"items":[{"model":"a"},1,"x",null,{"model":"b"}]}})")
        << "a,b";
    QTest::newRow("topups without items")
        << topups << 200 << QByteArray(R"({"code":0,"data":{}})") << "none";
    QTest::newRow("topups null items")
        << topups << 200 << QByteArray(R"({"code":0,"data":{"items":null}})") << "none";
    QTest::newRow("balance a number")
        << wallet << 200 << QByteArray(R"({"code":0,"data":{"wallet":{"id":1,"balance":3}}})")
        << "3";
    // A wallet object without a balance still counts as a wallet and reads as "0"; a wallet that
    // is no object, two rows down, gives no wallet at all.
    QTest::newRow("balance missing")
        << wallet << 200 << QByteArray(R"({"code":0,"data":{"wallet":{"id":1}}})") << "0";
    QTest::newRow("wallet not an object")
        << wallet << 200 << QByteArray(R"({"code":0,"data":{"wallet":"3"}})") << "none";
    // Numbers are taken as text, so default_model 7 becomes "7" and c gets "5". The empty key, the
    // empty value of y and the null of x fall out, and z stays ahead of c, as in the reply.
    QTest::newRow("model map drops empty and null")
        << settings << 200
        << QByteArray(
               R"({"code":0,"data":{"default_model":7,"model_map":{"z":"a","":"b","y":"","x":null,"c":5}}})")
        << "7|z=a,c=5";
    // A model map of the wrong type does not void the settings. They come back with an empty
    // default model and no pairs, which leaves just the separator "|".
    QTest::newRow("model map not an object")
        << settings << 200 << QByteArray(R"({"code":0,"data":{"model_map":["a"]}})") << "|";
    QTest::newRow("settings not an object")
        << settings << 200 << QByteArray(R"({"code":0,"data":[]})") << "none";
    // Only the JSON value true switches support on; the number 1 and the text "true" both read as
    // false.
    QTest::newRow("supported 1 or text")
        << agents << 200
        << QByteArray(
               R"({"code":0,"data":{"items":[{"agent_id":"a","supported":1},{"agent_id":"b","supported":"true"},{"agent_id":"c","supported":true}]}})")
        << "a:0,b:0,c:1";
  }
  void envelopeRules() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    // The scripted reply stands in for the next GET on this path, so the matching reader below has
    // to be called exactly once per row.
    QVERIFY(env_.service.failNext(
        path, Json{{"method", "GET"}, {"status", status}, {"body", body.toStdString()}}));
    QStringList got;
    // Matching the end of the path is unambiguous: "/gateway/wallet/topups" ends in "/topups" and
    // not in "/wallet", so the order of the branches does not matter.
    if (path.endsWith(u"/models")) {
      const auto models = test::finish(service_.listModels());
      QVERIFY(models);
      for (const auto& m : *models)
        got << m.model;
    } else if (path.endsWith(u"/topups")) {
      const auto topups = test::finish(service_.listTopups());
      QVERIFY(topups);
      for (const auto& t : *topups)
        got << t.creditedAmount;
    } else if (path.endsWith(u"/wallet")) {
      const auto wallet = test::finish(service_.getWallet());
      QVERIFY(wallet);
      if (*wallet) got << (*wallet)->balance;
    } else if (path.endsWith(u"/relay-settings")) {
      const auto settings = test::finish(service_.getRelaySettings());
      QVERIFY(settings);
      if (*settings)
        got << (*settings)->defaultModel + u'|' + mapText((*settings)->modelMap).join(u',');
    } else {
      const auto agents = test::finish(service_.listAgents());
      QVERIFY(agents);
      for (const auto& a : *agents)
        got << a.agentId + QLatin1String(a.supported ? ":1" : ":0");
    }
    // The number of entries decides, not their text: an entry with an empty field would still
    // count and would not turn into "none".
    QCOMPARE(got.isEmpty() ? QStringLiteral("none") : got.join(u','), expected);
  }

  void credentialBodiesAndRefusals() {
    const QString path = QStringLiteral("/gateway/agents/ag_demo_claude/relay-credential");
    // Emptying the log first lets the test expect exactly two requests and address them by index.
    env_.clearRequests();
    auto plain =
        test::finish(service_.reissueRelayCredential(QStringLiteral("ag_demo_claude"), {}));
    QVERIFY(plain && *plain);
    QVERIFY(!(*plain)->virtualKey.isEmpty());
    QVERIFY(!(*plain)->anthropicBaseUrl.isEmpty());
    auto withModel = test::finish(
        service_.reissueRelayCredential(QStringLiteral("ag_demo_claude"), QStringLiteral("gpt-5")));
    QVERIFY(withModel && *withModel);
    const Json sent = env_.requests(path);
    QCOMPARE(sent.size(), size_t(2));
    // An empty model is left out of the body altogether; it is not sent as an empty text.
    QCOMPARE(sent[0]["body"], Json::object());
    QCOMPARE(sent[1]["body"], (Json{{"model", "gpt-5"}}));

    // The message of a refused reply is kept beside the empty result, so a caller reads
    // lastCredentialError after the call and before the next one, which clears it.
    QVERIFY(env_.service.failNext(
        path, Json{{"status", 403}, {"code", 40301}, {"msg", "wallet balance too low"}}));
    auto refused =
        test::finish(service_.reissueRelayCredential(QStringLiteral("ag_demo_claude"), {}));
    QVERIFY(refused && !*refused);
    QCOMPARE(service_.lastCredentialError(),
             std::optional<QString>(QStringLiteral("wallet balance too low")));

    // A refusal without a message leaves none; the next call cleared the old one first.
    QVERIFY(env_.service.failNext(path, Json{{"status", 500}, {"body", "oops"}}));
    auto failed =
        test::finish(service_.reissueRelayCredential(QStringLiteral("ag_demo_claude"), {}));
    QVERIFY(failed && !*failed);
    QCOMPARE(service_.lastCredentialError(), std::nullopt);

    // 200 with another code and a message counts as a refusal too.
    QVERIFY(env_.service.failNext(path, Json{{"code", 7}, {"msg", "relay disabled"}}));
    auto coded =
        test::finish(service_.reissueRelayCredential(QStringLiteral("ag_demo_claude"), {}));
    QVERIFY(coded && !*coded);
    QCOMPARE(service_.lastCredentialError(),
             std::optional<QString>(QStringLiteral("relay disabled")));
    // No reply is scripted any more, so this call succeeds, and success must not leave "relay
    // disabled" behind.
    auto again =
        test::finish(service_.reissueRelayCredential(QStringLiteral("ag_demo_claude"), {}));
    QVERIFY(again && *again);
    QCOMPARE(service_.lastCredentialError(), std::nullopt);
  }

  void agentIdsAreOneSegment() {
    // The slash and the question mark of an id are percent-encoded, so an id can neither add a
    // path segment nor start a query.
    QCOMPARE(GatewayRelayService::agentPath(QStringLiteral("a/b?c"), QStringLiteral("provider")),
             QStringLiteral("/gateway/agents/a%2Fb%3Fc/provider"));
    env_.clearRequests();
    // Left as it is, "../wallet" would lead to another route. With its slash encoded it stays an
    // agent id, one the service does not know, hence the empty answer.
    auto unknown = test::finish(service_.setAgentProvider(QStringLiteral("../wallet")));
    QVERIFY(unknown && !*unknown);
    const Json sent = env_.requests(QStringLiteral("/gateway/agents/..%2Fwallet/provider"));
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0]["method"], "POST");
    auto known = test::finish(service_.setAgentProvider(QStringLiteral("ag_demo_codex")));
    QVERIFY(known && *known);
  }

  void savesAndCreatesTopups() {
    // The keys are deliberately out of alphabetical order: a map sorted on the way out or back
    // would fail the comparison below.
    connector::GatewayModelMap map{{QStringLiteral("zeta"), QStringLiteral("gpt-5")},
                                   {QStringLiteral("alpha"), QStringLiteral("claude-opus-4-8")}};
    auto saved = test::finish(service_.saveRelaySettings(QStringLiteral("gpt-5"), map));
    QVERIFY(saved && *saved);
    const auto settings = test::finish(service_.getRelaySettings());
    QVERIFY(settings && *settings);
    QCOMPARE((*settings)->modelMap, map);
    // The scripted failure is tied to PUT, the method of the save, so a GET on the same path would
    // not use it up.
    QVERIFY(env_.service.failNext(QStringLiteral("/gateway/relay-settings"),
                                  Json{{"method", "PUT"}, {"status", 500}}));
    auto refused = test::finish(service_.saveRelaySettings(QStringLiteral("gpt-5"), map));
    QVERIFY(refused && !*refused);

    env_.clearRequests();
    // The amount is sent as text, just as it was given; turned into a number, "007" would lose its
    // zeros. The second argument ends up as channel and the third as currency.
    auto order = test::finish(service_.createTopup(QStringLiteral("007"), QStringLiteral("paypal"),
                                                   QStringLiteral("USD")));
    QVERIFY(order && *order);
    QVERIFY((*order)->payUrl.startsWith(u"http://127.0.0.1:"));
    const Json sent = env_.requests(QStringLiteral("/gateway/wallet/topup"));
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0]["body"],
             (Json{{"amount", "007"}, {"currency", "USD"}, {"channel", "paypal"}}));
    // A code other than 0 is enough for the order to come back empty, even though no status is
    // scripted.
    QVERIFY(env_.service.failNext(QStringLiteral("/gateway/wallet/topup"),
                                  Json{{"delay_ms", 0}, {"code", 50001}}));
    auto failed = test::finish(
        service_.createTopup(QStringLiteral("5"), QStringLiteral("alipay"), QStringLiteral("CNY")));
    QVERIFY(failed && !*failed);
  }

private:
  // Declared before the service so that it is built first and destroyed last; the service is bound
  // to it in between.
  test::SignedInService env_;
  GatewayRelayService service_;
};

YORB_TEST(GatewayRelayServiceTest)

#include "GatewayRelayServiceTest.moc"
