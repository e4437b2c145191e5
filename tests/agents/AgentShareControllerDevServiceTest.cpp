/*
 * Exercises the agent share controller end to end against a local service that starts from a fresh
 * seed for each test run, so lists are compared after requests have been answered. init() starts
 * the service, binds the agent service to the account and signs in, and a test then builds its own
 * controller with sheet(), which looks up friends and names through callbacks into the fixture.
 * Tests wait for the controller's tasks with finish(), then compare its properties with the
 * requests the service logged or the toasts that were captured. cleanup() stops the service again.
 */
#include "LoopbackChat.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agents/AgentService.h"
#include "agents/AgentShareController.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::AgentShareController;
using test::finish;
using Json = nlohmann::json;

namespace {

// alice owns "a3" (an agent-API agent shared with bob); bob owns "b1".
QByteArray shareSeed() {
  // Only the "agents" arrays of these two accounts are replaced, so whatever else the default seed
  // holds, including what signing in needs, stays as it is.
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({Json{{"id", "a3"},
                                            {"agent_name", "Three"},
                                            {"provider_type", 3},
                                            {"shared_with", Json::array({"1002"})}}});
    if (account.value("id", "") == "1002")
      account["agents"] = Json::array({Json{{"id", "b1"}, {"agent_name", "Bobs"}}});
  }
  return QByteArray::fromStdString(doc.dump());
}

contacts::Friend friendOf(const char* id, const char* remark, const char* nickname) {
  contacts::Friend f;
  f.userId = QString::fromLatin1(id);
  f.remarkName = QString::fromUtf8(remark);
  f.nickname = QString::fromUtf8(nickname);
  return f;
}

} // namespace

class AgentShareControllerDevServiceTest : public QObject {
  Q_OBJECT
private:
  QTemporaryDir home_;
  test::LoopbackChat chat_;
  // Replaced by every init(), because it belongs to the registry of the current run. Nothing here
  // deletes it.
  agents::AgentService* agents_ = nullptr;
  QList<contacts::Friend> friends_;

  std::unique_ptr<AgentShareController> sheet(const QString& agentId = QStringLiteral("a3")) {
    agents::Agent agent;
    agent.id = agentId;
    agent.agentName = QStringLiteral("Three");
    agents::AgentShareDirectory directory;
    // Captures the fixture and returns friends_ as it stands when called, so the controller must
    // not outlive the test object. The tests keep it in a local variable.
    directory.friends = [this] { return friends_; };
    directory.displayName = [](const QString& id) {
      // The spaces around the name are deliberate: grantsAndRevokes() expects "Bob", so the
      // controller has to trim. Other ids get an empty name, which makes shareName() fall back to
      // the id.
      return id == u"1002" ? QStringLiteral(" Bob ") : QString();
    };
    return std::make_unique<AgentShareController>(agent, agents_, directory);
  }
  qsizetype sent(const char* method, const QString& path) const {
    qsizetype n = 0;
    for (const Json& r : chat_.service->requests(path))
      if (r.value("method", "") == method) ++n;
    return n;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(test::LoopbackChat::prepareStore(home_)); }
  void init() {
    QVERIFY2(chat_.start(shareSeed()), qPrintable(chat_.error()));
    chat_.putChatService();
    agents_ = chat_.registry->put(new agents::AgentService);
    agents_->bindAuth(chat_.binder());
    QVERIFY(chat_.signInAndConnect());
    // Bob already has a3 through the seed, while 1003 has only blanks as remark and nickname. The
    // pair covers both the filter in candidates() and the fallback to the id.
    friends_ = {friendOf("1002", "", "Bob"), friendOf("1003", " ", " ")};
  }
  void cleanup() { chat_.stop(); }

  void grantsAndRevokes() {
    auto share = sheet();
    // The flag is already set before loadShares() is first called, and only a finished load clears
    // it.
    QVERIFY(share->loading.value());
    QVERIFY(finish(share->loadShares()));
    QVERIFY(!share->loading.value());
    QCOMPARE(share->shares.value(), QStringList{QStringLiteral("1002")});
    QCOMPARE(share->shareName(QStringLiteral("1002")), QStringLiteral("Bob"));
    // Only friends not shared with yet; a blank name falls back to the id.
    const QList<contacts::Friend> candidates = share->candidates();
    QCOMPARE(candidates.size(), 1);
    QCOMPARE(AgentShareController::friendName(candidates[0]), QStringLiteral("1003"));

    QVERIFY(finish(share->grantShare(QStringLiteral("1003"))));
    // A granted user goes to the end of the list, and with both friends now in it no candidate is
    // left.
    QCOMPARE(share->shares.value(), (QStringList{QStringLiteral("1002"), QStringLiteral("1003")}));
    QVERIFY(share->candidates().isEmpty());

    QVERIFY(finish(share->revokeShare(QStringLiteral("1002"))));
    QCOMPARE(share->shares.value(), QStringList{QStringLiteral("1003")});
    QVERIFY(!share->busy.value());
  }

  void revokeTappedTwiceSendsOne() {
    auto share = sheet();
    QVERIFY(finish(share->loadShares()));
    chat_.service->request("POST", QStringLiteral("/_control/requests/clear"));
    auto first = share->revokeShare(QStringLiteral("1002"));
    // busy is set before revokeShare() returns to its caller, which is what lets the second call
    // see that a revoke is running and end without a request of its own.
    QVERIFY(share->busy.value());
    auto second = share->revokeShare(QStringLiteral("1002"));
    QVERIFY(finish(std::move(second)));
    QVERIFY(finish(std::move(first)));
    QCOMPARE(sent("DELETE", QStringLiteral("/agents/a3/shares/1002")), 1);
    QVERIFY(share->shares.value().isEmpty());
  }

  void failuresToastAndKeepTheList_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<bool>("grant");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("toast");
    QTest::newRow("grant to an unknown user")
        << "a3" << true << "9999" << i18n::tr(u"ai_agent_share_grant_failed");
    // The test signs in as alice, so bob's b1 is an agent she may not change.
    QTest::newRow("revoke on another's agent")
        << "b1" << false << "1002" << i18n::tr(u"ai_agent_share_revoke_failed");
  }
  void failuresToastAndKeepTheList() {
    QFETCH(QString, agent);
    QFETCH(bool, grant);
    QFETCH(QString, user);
    QFETCH(QString, toast);
    auto share = sheet(agent);
    QVERIFY(finish(share->loadShares()));
    const QStringList before = share->shares.value();
    // The capture starts after loadShares(), so a toast shown during loading is not counted as the
    // one expected from the grant or revoke.
    test::ToastCapture toasts;
    QVERIFY(finish(grant ? share->grantShare(user) : share->revokeShare(user)));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), toast);
    QCOMPARE(toasts[0][1].toBool(), true);
    QCOMPARE(share->shares.value(), before);
    QVERIFY(!share->busy.value());
  }

  // Names come from the directory callback, so no loadShares() is needed. For "77" the callback
  // gives an empty name, the id is shown instead and its first character "7" becomes the initial;
  // empty text gives "?".
  void unknownUserShowsItsIdAndInitial() {
    auto share = sheet();
    QCOMPARE(share->shareName(QStringLiteral("77")), QStringLiteral("77"));
    QCOMPARE(AgentShareController::initialOf(share->shareName(QStringLiteral("77"))),
             QStringLiteral("7"));
    QCOMPARE(AgentShareController::initialOf(QString()), QStringLiteral("?"));
  }
};

YORB_TEST(AgentShareControllerDevServiceTest)
#include "AgentShareControllerDevServiceTest.moc"
