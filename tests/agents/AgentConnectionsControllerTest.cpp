// The connection security controller against the local service: the route's arguments (the
// provider type read leniently, one agent read when it is missing, no agent id closing the page,
// for the scopes page too), the first page of 30 connections, bans matched by exact text, a ban or
// unban that reloads only the rules, one change at a time, failures as toasts that keep the lists,
// and the connection times in local time.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentConnectionsController.h"
#include "agents/AgentScopesController.h"
#include "agents/AgentService.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

#include <ctime>

using namespace yorb;
using agents::AgentConnectionsController;
using test::finish;
using Json = nlohmann::json;

namespace {

// alice owns c1 (an agent-API agent with 40 connections and three rules: a banned range, an
// allowed address and a banned address) and r1 (a remote model agent).
QByteArray connectionsSeed() {
  Json logs = Json::array({
      Json{{"client_type", "claude"},
           {"client_ip", " 198.51.100.7 "},
           {"ip_location", "Berlin"},
           {"connected_at", "2026-12-27T21:05:00Z"}},
      Json{{"client_ip", ""}, {"connected_at", "2026-12-27T20:00:00Z"}, {"disconnected_at", "x"}},
  });
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({
          Json{{"id", "c1"},
               {"agent_name", "Relay"},
               {"provider_type", 3},
               {"ip_rules",
                Json::array(
                    {Json{{"id", "range"},
                          {"rule_type", "ban"},
                          {"ip_cidr", "203.0.113.0/24"},
                          {"remark", "old office"}},
                     Json{{"id", "vpn"}, {"rule_type", "allow"}, {"ip_cidr", "198.51.100.9"}},
                     Json{{"id", "one"}, {"rule_type", "ban"}, {"ip_cidr", "192.0.2.88"}}})},
               {"connection_logs", logs},
               {"connection_log_history", 40}},
          Json{{"id", "r1"}, {"agent_name", "Remote"}, {"provider_type", 1}},
      });
  return QByteArray::fromStdString(doc.dump());
}

QVariantMap target(const QVariant& id, const QVariant& type = {}) {
  QVariantMap map{{QStringLiteral("agent_id"), id}, {QStringLiteral("agent_name"), " Relay "}};
  if (type.isValid()) map.insert(QStringLiteral("provider_type"), type);
  return map;
}

QStringList ipsOf(const QList<agents::AgentIpRule>& rules) {
  QStringList out;
  for (const agents::AgentIpRule& rule : rules)
    out << rule.ipCidr;
  return out;
}

} // namespace

class AgentConnectionsControllerTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<AgentConnectionsController> c_;
  QStringList toasts_;
  int closed_ = 0;

  template <class C> void give(C& c) {
    c.showToast = [this](QString text, bool isError) {
      toasts_ << text + (isError ? QStringLiteral(" (error)") : QString());
    };
    c.closeWithResult = [this](QVariant) { ++closed_; };
  }
  bool start(const QVariant& arguments) {
    c_ = std::make_unique<AgentConnectionsController>(agents_.get());
    give(*c_);
    return finish(c_->initialize(arguments));
  }
  qsizetype sent(const char* method, const QString& path) const {
    qsizetype n = 0;
    for (const Json& r : env_->requests(path))
      if (r.value("method", "") == method) ++n;
    return n;
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("TZ", "Asia/Tokyo");
    tzset();
  }
  void init() {
    i18n::setTranslationTable({});
    toasts_.clear();
    closed_ = 0;
    env_ = std::make_unique<test::SignedInService>(connectionsSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
    env_->clearRequests();
  }
  void cleanup() {
    c_.reset();
    agents_.reset();
    env_.reset();
  }

  // A given type is read leniently and no agent is read; without one the record gives it.
  void readsTheProviderType_data() {
    QTest::addColumn<QVariantMap>("arguments");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<int>("agentReads");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("text with blanks") << target("c1", " 3 ") << qint64(3) << 0 << true;
    QTest::newRow("float") << target("c1", 3.0) << qint64(3) << 0 << true;
    QTest::newRow("float truncated") << target("c1", 3.9) << qint64(3) << 0 << true;
    QTest::newRow("integer") << target(" c1 ", 3) << qint64(3) << 0 << true;
    QTest::newRow("missing: read") << target("c1") << qint64(3) << 1 << true;
    QTest::newRow("unreadable text: read") << target("c1", "three") << qint64(3) << 1 << true;
    QTest::newRow("remote agent") << target("r1") << qint64(1) << 1 << false;
    QTest::newRow("given as another type") << target("c1", 1) << qint64(1) << 0 << false;
    QTest::newRow("unknown agent") << target("zz") << qint64(0) << 1 << false;
  }
  void readsTheProviderType() {
    QFETCH(QVariantMap, arguments);
    QVERIFY(start(arguments));
    QTEST(c_->providerType.value(), "type");
    const QString id = c_->agentId.value();
    QFETCH(int, agentReads);
    QCOMPARE(sent("GET", QStringLiteral("/agents/") + id), qsizetype(agentReads));
    QFETCH(bool, loaded);
    QCOMPARE(sent("GET", QStringLiteral("/agents/") + id + QStringLiteral("/connection-logs")),
             qsizetype(loaded ? 1 : 0));
    QCOMPARE(c_->agentName.value(), QStringLiteral("Relay"));
    QVERIFY(toasts_.isEmpty());
  }

  // No agent id: the page's own toast, the page closes, nothing is asked, for both pages.
  void noAgentIdClosesThePage_data() {
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<bool>("scopes");
    QTest::newRow("connections, none") << QVariant() << false;
    QTest::newRow("connections, blank id") << QVariant(target("  ", 3)) << false;
    QTest::newRow("scopes, none") << QVariant() << true;
    QTest::newRow("scopes, null id") << QVariant(target(QVariant(), 3)) << true;
  }
  void noAgentIdClosesThePage() {
    QFETCH(QVariant, arguments);
    QFETCH(bool, scopes);
    std::unique_ptr<agents::AgentTargetController> page;
    if (scopes) {
      auto c = std::make_unique<agents::AgentScopesController>(agents_.get());
      give(*c);
      QVERIFY(finish(c->initialize(arguments)));
      page = std::move(c);
    } else {
      QVERIFY(start(arguments));
    }
    QCOMPARE(toasts_, QStringList{scopes ? QStringLiteral("ai_agent_scope_target_invalid (error)")
                                         : QStringLiteral("ai_agent_conn_target_invalid (error)")});
    // The page is still being built: it closes on the next turn.
    QCOMPARE(closed_, 0);
    QTRY_COMPARE(closed_, 1);
    QCOMPARE(env_->requests({}).size(), 0u);
  }

  void bansMatchExactTextAndReloadOnlyTheRules() {
    QVERIFY(start(target("c1", 3)));
    QVERIFY(!c_->loading.value());
    // The service's first page only.
    QCOMPARE(c_->connectionLogs.value().size(), 30);
    QCOMPARE(c_->connectionLogs.value().first().clientIp, QStringLiteral("198.51.100.7"));
    QCOMPARE(ipsOf(c_->banRules()), (QStringList{"203.0.113.0/24", "192.0.2.88"}));
    QVERIFY(c_->isIpBanned(QStringLiteral(" 192.0.2.88 ")));
    // A range does not cover the addresses inside it; an allow rule is no ban.
    QVERIFY(!c_->isIpBanned(QStringLiteral("203.0.113.41")));
    QVERIFY(!c_->isIpBanned(QStringLiteral("198.51.100.9")));

    env_->clearRequests();
    QVERIFY(finish(c_->banIp(QStringLiteral("192.0.2.88"))));
    QVERIFY(finish(c_->banIp(QStringLiteral("  "))));
    QCOMPARE(env_->requests({}).size(), 0u);

    QVERIFY(finish(c_->banIp(QStringLiteral(" 203.0.113.41 "))));
    const Json posted = env_->requests(QStringLiteral("/agents/c1/ip-rules")).at(0);
    QCOMPARE(posted["method"], Json("POST"));
    QCOMPARE(posted["body"]["ip_cidr"], Json("203.0.113.41"));
    QCOMPARE(sent("GET", QStringLiteral("/agents/c1/ip-rules")), 1);
    QCOMPARE(sent("GET", QStringLiteral("/agents/c1/connection-logs")), 0);
    QVERIFY(c_->isIpBanned(QStringLiteral("203.0.113.41")));
    QCOMPARE(toasts_, QStringList{QStringLiteral("ai_agent_conn_ban_success")});
    QVERIFY(!c_->busy.value());

    QVERIFY(finish(c_->unbanRule(QStringLiteral(" one "))));
    QCOMPARE(sent("DELETE", QStringLiteral("/agents/c1/ip-rules/one")), 1);
    QVERIFY(!c_->isIpBanned(QStringLiteral("192.0.2.88")));
    QCOMPARE(toasts_.last(), QStringLiteral("ai_agent_conn_unban_success"));
  }

  // While a ban runs every other ban and unban is ignored.
  void oneChangeAtATime() {
    QVERIFY(start(target("c1", 3)));
    env_->clearRequests();
    auto first = c_->banIp(QStringLiteral("198.51.100.1"));
    QVERIFY(c_->busy.value());
    QVERIFY(finish(c_->banIp(QStringLiteral("198.51.100.2"))));
    QVERIFY(finish(c_->unbanRule(QStringLiteral("one"))));
    QVERIFY(finish(std::move(first)));
    QCOMPARE(sent("POST", QStringLiteral("/agents/c1/ip-rules")), 1);
    QCOMPARE(sent("DELETE", QStringLiteral("/agents/c1/ip-rules/one")), 0);
    QVERIFY(!c_->busy.value());
  }

  void failuresToastAndKeepTheLists() {
    // The connections fail: the rules are still read.
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/c1/connection-logs"),
                                   Json{{"status", 200}, {"code", 42}, {"msg", "logs down"}}));
    QVERIFY(start(target("c1", 3)));
    QCOMPARE(toasts_, QStringList{QStringLiteral("logs down (error)")});
    QVERIFY(c_->connectionLogs.value().isEmpty());
    QCOMPARE(c_->banRules().size(), 2);

    // A failed load keeps what the last one gave.
    QVERIFY(finish(c_->loadConnections()));
    QCOMPARE(c_->connectionLogs.value().size(), 30);
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/c1/ip-rules"),
                                   Json{{"method", "GET"}, {"code", 42}, {"msg", "rules down"}}));
    QVERIFY(finish(c_->loadConnections()));
    QCOMPARE(toasts_.last(), QStringLiteral("rules down (error)"));
    QCOMPARE(c_->banRules().size(), 2);
    QCOMPARE(c_->connectionLogs.value().size(), 30);

    // A refused ban: its message, nothing changed.
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/c1/ip-rules"),
                                   Json{{"method", "POST"}, {"code", 42}, {"msg", "no ban"}}));
    QVERIFY(finish(c_->banIp(QStringLiteral("198.51.100.7"))));
    QCOMPARE(toasts_.last(), QStringLiteral("no ban (error)"));
    QVERIFY(!c_->isIpBanned(QStringLiteral("198.51.100.7")));
    QVERIFY(!c_->busy.value());

    // Banned, but the rules cannot be read again: the success still shows, the list waits.
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/c1/ip-rules"),
                                   Json{{"method", "GET"}, {"status", 500}}));
    QVERIFY(finish(c_->banIp(QStringLiteral("198.51.100.7"))));
    QCOMPARE(toasts_.last(), QStringLiteral("ai_agent_conn_ban_success"));
    QVERIFY(!c_->isIpBanned(QStringLiteral("198.51.100.7")));
    QVERIFY(finish(c_->reloadRules()));
    QVERIFY(c_->isIpBanned(QStringLiteral("198.51.100.7")));
  }

  // A page closed with its requests in flight takes no reply.
  void closedWhileLoading() {
    QVERIFY(env_->service.failNext(
        QStringLiteral("/agents/c1/connection-logs"),
        Json{{"delay_ms", 200}, {"status", 200}, {"code", 42}, {"msg", "late"}, {"count", 2}}));
    c_ = std::make_unique<AgentConnectionsController>(agents_.get());
    give(*c_);
    auto starting = c_->initialize(target("c1", 3));
    QTRY_VERIFY(c_->loading.value());
    c_.reset();
    // A second request held as long as the first is answered after it.
    const auto after = finish(agents_->getAgentConnectionLogs(QStringLiteral("c1")));
    QVERIFY(after && !after->success);
    QCoreApplication::processEvents();
    QVERIFY(toasts_.isEmpty());
  }

  void formatsConnectionTimes_data() {
    QTest::addColumn<QString>("connected");
    QTest::addColumn<QString>("disconnected");
    QTest::addColumn<QString>("range");
    // Tokyo is nine hours ahead of UTC all year.
    QTest::newRow("UTC, open") << "2026-12-27T21:05:00Z"
                               << ""
                               << "2026-12-28 06:05";
    QTest::newRow("milliseconds, ended") << "2026-03-01T00:07:09.250Z"
                                         << "2026-03-01T01:00:00+09:00"
                                         << "2026-03-01 09:07 → 2026-03-01 01:00";
    QTest::newRow("unreadable end is open") << "2026-01-05T10:00:00+01:00"
                                            << "soon"
                                            << "2026-01-05 18:00";
    QTest::newRow("no start") << ""
                              << "2026-01-05T10:00:00Z"
                              << "- → 2026-01-05 19:00";
  }
  void formatsConnectionTimes() {
    QFETCH(QString, connected);
    QFETCH(QString, disconnected);
    Json entry{{"connected_at", connected.toStdString()}};
    if (!disconnected.isEmpty()) entry["disconnected_at"] = disconnected.toStdString();
    QTEST(agents::connectionTimeRange(agents::AgentConnectionLog::fromJson(entry)), "range");
  }
};

YORB_TEST(AgentConnectionsControllerTest)
#include "AgentConnectionsControllerTest.moc"
