/*
 * Runs the agent service's operations against a local service and checks results, requests sent,
 * log lines and the agent lists kept in memory. Before each test function or row, init signs in
 * and creates one agent, whose id the tests share. A test may first prepare a reply with failNext,
 * which serves one matching request, so it must come before the call. The call is then awaited
 * with finish, and the recorded requests show what was really sent. Failures come in three kinds:
 * inputs refused without a request, replies refused with the service's own code, and client errors
 * with code 50001. The test of the merged list works without any service.
 */
#include "AgentTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"

#include <QtTest/QtTest>

using namespace yorb::agents;
using yorb::http::ApiResult;
using yorb::test::finish;
using yorb::test::LogCapture;
using yorb::test::SignedInService;
using Json = nlohmann::json;

namespace {

// Keeps order and repeats, so a comparison also shows where an agent stands and how often it
// occurs.
QStringList idsOf(const QList<Agent>& agents) {
  QStringList out;
  for (const Agent& a : agents)
    out << a.id;
  return out;
}

// Code, status and message of a result, for one comparison.
template <class T> QString outcome(const ApiResult<T>& r) {
  // The message is filled in last: a percent sign with a digit inside it would otherwise be taken
  // as a place for a later argument.
  return QStringLiteral("%1 %2 %3 %4")
      .arg(r.success ? "ok" : "failed")
      .arg(r.code)
      .arg(r.httpStatus)
      .arg(r.message);
}

} // namespace

class AgentOperationsTest : public QObject {
  Q_OBJECT
private:
  // Declared before the agent service, so it is destroyed after it if cleanup did not run. The
  // agent service is bound to this environment's binder.
  std::unique_ptr<SignedInService> env_;
  std::unique_ptr<AgentService> service_;
  QString agentId_;

private Q_SLOTS:
  void init() {
    // Texts of the client then appear as their key in angle brackets, which is the form the
    // expected messages below are written in.
    yorb::test::useKeyTranslations();
    env_ = std::make_unique<SignedInService>();
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    service_ = std::make_unique<AgentService>();
    service_->bindAuth(env_->binder());
    yorb::http::JsonBody body{{"agent_name", "Relay"}, {"provider_type", kAgentApiAgent}};
    const auto created = finish(service_->createAgent(std::move(body)));
    // The outer value says that the call ended in time, the inner one that an agent was created.
    // The id may be read only when both hold.
    QVERIFY(created && *created);
    agentId_ = (*created)->id;
    // Signing in and creating the agent have sent requests of their own. Clearing them lets a test
    // count from zero and take the first entry as its own.
    env_->clearRequests();
  }
  // The agent service goes first because it is bound to the environment released after it.
  void cleanup() {
    service_.reset();
    env_.reset();
  }

  // Each operation with a missing input: the refusal and no request at all.
  void refusedInputs_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    const QString conn = QStringLiteral("<ai_agent_conn_target_invalid>");
    QTest::newRow("ip rules") << "getAgentIPRules" << conn;
    QTest::newRow("connection logs") << "getAgentConnectionLogs" << conn;
    QTest::newRow("new rule, blank id") << "createAgentIPRule" << conn;
    QTest::newRow("new rule, blank address") << "createAgentIPRule address" << conn;
    QTest::newRow("delete rule, blank rule") << "deleteAgentIPRule rule" << conn;
    QTest::newRow("scopes") << "getAgentScopes"
                            << "<ai_agent_scope_target_invalid>";
    QTest::newRow("replace scopes") << "replaceAgentScopes"
                                    << "<ai_agent_scope_target_invalid>";
    QTest::newRow("avatar, blank id") << "uploadAgentAvatar"
                                      << "<ai_agent_avatar_upload_failed>";
    QTest::newRow("avatar, no bytes") << "uploadAgentAvatar bytes"
                                      << "<ai_agent_avatar_upload_failed>";
  }
  void refusedInputs() {
    QFETCH(QString, operation);
    const QString blank = QStringLiteral("  ");
    // A space in the operation marks a row that tests the second input. "createAgentIPRule
    // address" gets the real id and a blank address, while "createAgentIPRule" gets a blank id and
    // a valid address.
    const QString id = operation.contains(u' ') ? agentId_ : blank;
    QString got;
    // The prefix checks take both rows of an operation. The last branch takes every name not
    // matched before it as an avatar upload, so a new operation needs its own branch above it.
    if (operation == u"getAgentIPRules")
      got = outcome(*finish(service_->getAgentIPRules(id)));
    else if (operation == u"getAgentConnectionLogs")
      got = outcome(*finish(service_->getAgentConnectionLogs(id)));
    else if (operation.startsWith(u"createAgentIPRule"))
      got = outcome(*finish(service_->createAgentIPRule(id, id == blank ? "10.0.0.1" : " ")));
    else if (operation.startsWith(u"deleteAgentIPRule"))
      got = outcome(*finish(service_->deleteAgentIPRule(id, blank)));
    else if (operation == u"getAgentScopes")
      got = outcome(*finish(service_->getAgentScopes(id)));
    else if (operation == u"replaceAgentScopes")
      got = outcome(*finish(service_->replaceAgentScopes(id, {})));
    else
      got = outcome(*finish(service_->uploadAgentAvatar(id, id == blank ? "img" : "", "a.png")));
    QFETCH(QString, text);
    // Code 10003 and status 400 are set by the client itself, since no request goes out that could
    // have returned them.
    QCOMPARE(got, QStringLiteral("failed 10003 400 ") + text);
    QCOMPARE(env_->requests({}).size(), 0u);
  }

  void connectionSecurity() {
    // Both the id and the address are padded. The path and the body checked below must hold them
    // trimmed.
    const auto created = *finish(service_->createAgentIPRule(" " + agentId_ + " ", " 10.0.0.0/8 "));
    QVERIFY2(created.success, qPrintable(outcome(created)));
    QCOMPARE(created.data->ipCidr, QStringLiteral("10.0.0.0/8"));
    const Json sent = env_->requests("/agents/" + agentId_ + "/ip-rules").at(0);
    QCOMPARE(sent["method"], Json("POST"));
    // The caller gave neither a rule type nor a remark: the service class fills in "ban" and an
    // empty text.
    QCOMPARE(sent["body"], (Json{{"rule_type", "ban"}, {"ip_cidr", "10.0.0.0/8"}, {"remark", ""}}));

    const auto rules = *finish(service_->getAgentIPRules(agentId_));
    QVERIFY(rules.success);
    // The rule read back must equal the one returned on creation in every compared field, so both
    // replies are read the same way.
    QCOMPARE(rules.data, QList<AgentIpRule>{*created.data});
    QVERIFY(finish(service_->deleteAgentIPRule(agentId_, created.data->id))->success);
    QVERIFY(finish(service_->getAgentIPRules(agentId_))->data->isEmpty());

    const auto logs = *finish(service_->getAgentConnectionLogs(agentId_));
    QVERIFY(logs.success && logs.data->isEmpty());
    // The call names no page, so the query shows the defaults: first page, 30 entries.
    QCOMPARE(env_->requests("/agents/" + agentId_ + "/connection-logs").at(0)["query"],
             Json("page=1&page_size=30"));
  }

  void resultFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("logged");
    // A refused reply keeps the service's code and status and is not logged.
    QTest::newRow("refusal") << 200 << QByteArray("{\"code\":\"42\",\"msg\":\"no\"}")
                             << "failed 42 200 no" << false;
    // Code 0 is not enough for success, as the status 201 makes the result a failure. The reply
    // has no message, so the general error text is used.
    QTest::newRow("201 code 0") << 201 << QByteArray("{\"code\":0,\"data\":{}}")
                                << "failed 0 201 <common_unknown_error>" << false;
    // A refused status is an error of the client: logged, 50001, no status.
    QTest::newRow("HTTP 500") << 500 << QByteArray("{\"code\":7,\"msg\":\"boom\"}")
                              << "failed 50001 0 boom" << true;
    QTest::newRow("items not a list") << 200 << QByteArray("{\"code\":0,\"data\":{\"items\":{}}}")
                                      << "failed 50001 0 items expects a list, got object" << true;
    // The number 1 is left out without failing the list, and the id " r " is trimmed to "r". The
    // expected outcome ends in a space because the message is empty.
    QTest::newRow("items skips non-objects")
        << 200 << QByteArray("{\"code\":0,\"data\":{\"items\":[1,{\"id\":\" r \"}]}}")
        << "ok 0 200 " << false;
  }
  void resultFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QVERIFY(env_->service.failNext("/agents/" + agentId_ + "/ip-rules",
                                   Json{{"status", status}, {"body", body.toStdString()}}));
    // Set up before the call, so that it catches what the call logs.
    LogCapture log;
    const auto result = *finish(service_->getAgentIPRules(agentId_));
    QTEST(outcome(result), "outcome");
    QFETCH(bool, logged);
    QCOMPARE(log.matching("[AgentService][getAgentIPRules]").size(), logged ? 1 : 0);
    if (result.success) QCOMPARE(result.data, (QList<AgentIpRule>{AgentIpRule{"r", "", "", ""}}));
  }

  void scopes() {
    // A new agent has no granted scopes, while the offered ones are already filled. The two lists
    // are independent.
    auto read = *finish(service_->getAgentScopes(agentId_));
    QVERIFY(read.success);
    QVERIFY(read.data->scopes.isEmpty());
    QVERIFY(read.data->availableScopes.contains("session.send"));
    const auto replaced =
        *finish(service_->replaceAgentScopes(agentId_, {"session.send", "media.upload"}));
    QVERIFY(replaced.success);
    QCOMPARE(replaced.data->scopes, (QStringList{"session.send", "media.upload"}));
    // The service refuses an unknown scope with HTTP 400: the message is its text.
    const auto refused = *finish(service_->replaceAgentScopes(agentId_, {"root"}));
    // The refusal arrives as an HTTP error, so code and status are 50001 and 0. A refusal inside a
    // 200 reply would keep its own code.
    QCOMPARE(outcome(refused), QStringLiteral("failed 50001 0 unknown scope root"));
  }

  // A blank file name is replaced by a default name, and any other is trimmed.
  void avatarUpload_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("sentAs");
    QTest::newRow("no name") << "  "
                             << "agent_avatar.jpg";
    QTest::newRow("own name") << " me.png "
                              << "me.png";
  }
  void avatarUpload() {
    QFETCH(QString, fileName);
    // The length 4 is given explicitly for the raw bytes. The id has a space in front, which the
    // upload must trim.
    const auto result =
        *finish(service_->uploadAgentAvatar(" " + agentId_, QByteArray("\x89PNG", 4), fileName));
    QVERIFY2(result.success, qPrintable(outcome(result)));
    QFETCH(QString, sentAs);
    QVERIFY2(result.data->profile.avatarUrl.endsWith(u'/' + sentAs),
             qPrintable(result.data->profile.avatarUrl));
    // The agent in the service's own list has the new address at once, without a refresh in
    // between.
    QCOMPARE(service_->agents.value().first().profile.avatarUrl, result.data->profile.avatarUrl);
  }

  void loggedFailures() {
    const QString context = "/agents/" + agentId_ + "/context";
    QVERIFY(env_->service.failNext(context, Json{{"status", 201}, {"body", "{\"code\":0}"}}));
    // Here too a 201 with code 0 counts as a failure, reported as false.
    QCOMPARE(finish(service_->updateContext(agentId_, "x")), false);
    QVERIFY(env_->service.failNext("/agents/batch-sort",
                                   Json{{"status", 201}, {"body", "{\"code\":0}"}}));
    QCOMPARE(finish(service_->batchSortAgents({})), false);

    QVERIFY(env_->service.failNext("/agents/voice-models",
                                   Json{{"body", "{\"code\":0,\"data\":null}"}}));
    const auto none = finish(service_->getVoiceModels());
    QVERIFY(none && *none && (*none)->isEmpty()); // an empty catalogue, not a failure
    // The prepared reply was used up by the first call, so this one gets the local service's real
    // catalogue.
    const auto catalogue = finish(service_->getVoiceModels());
    QVERIFY(catalogue && *catalogue);
    QCOMPARE((*catalogue)->first().voices.first().id, QStringLiteral("aria"));

    QVERIFY(env_->service.failNext("/agents/agent-api/install-guides",
                                   Json{{"body", "{\"code\":0,\"data\":[]}"}}));
    LogCapture log;
    // The data is a list where guides are expected. The call still ends, with an empty inner value
    // and one log line, and the next call reads normally.
    const auto unreadable = finish(service_->getAgentApiInstallGuides());
    QVERIFY(unreadable && !*unreadable);
    QCOMPARE(log.matching("[AgentService][getAgentApiInstallGuides]").size(), 1);
    const auto guide = finish(service_->getAgentApiInstallGuides());
    QVERIFY(guide && *guide);
    QCOMPARE((*guide)->defaultType, QStringLiteral("claude"));
    QCOMPARE(normalizeInstallType((*guide)->options.first().type), QStringLiteral("claude"));
  }

  void deleteRemovesEveryCopy() {
    const Json dup{{"id", "dup"}, {"agent_name", "D"}};
    const Json list{{"code", 0},
                    {"data", Json::array({dup, Json{{"id", agentId_.toStdString()}}, dup})}};
    QVERIFY(env_->service.failNext("/agents/list", Json{{"body", list.dump()}}));
    const Json shared{{"code", 0}, {"data", Json::array({dup})}};
    QVERIFY(env_->service.failNext("/agents/shared-with-me", Json{{"body", shared.dump()}}));
    QVERIFY(finish(service_->refreshAgents()));
    QCOMPARE(idsOf(service_->agents.value()), (QStringList{"dup", agentId_, "dup"}));
    // The id "dup" exists only in the prepared lists, so the deletion needs a prepared reply as
    // well.
    QVERIFY(env_->service.failNext("/agents/dup",
                                   Json{{"method", "DELETE"}, {"body", "{\"code\":0}"}}));
    QCOMPARE(finish(service_->deleteAgent("dup")), true);
    QCOMPARE(idsOf(service_->agents.value()), QStringList{agentId_});
    // Deleting touches the user's own list. The copy in the shared list stays until something else
    // changes it.
    QCOMPARE(idsOf(service_->sharedAgents.value()), QStringList{"dup"});
  }

  void idIsOnePathSegment() {
    LogCapture log;
    // Slash, question mark and hash would split the address into path, query and fragment. They
    // must go out as %2F, %3F and %23.
    const auto unknown = finish(service_->getAgent("a/b?c#d"));
    QVERIFY(unknown && !*unknown);
    const Json sent = env_->requests({});
    QCOMPARE(sent.size(), 1u);
    QCOMPARE(sent[0]["path"], Json("/v1/agents/a%2Fb%3Fc%23d"));
    // The service saw one unknown id, not a longer path.
    QCOMPARE(log.matching("[AgentService][getAgent]"),
             QStringList{"[AgentService][getAgent] agent not found"});
    // Ids go into paths untrimmed.
    const auto padded = finish(service_->getAgent(" " + agentId_));
    // The leading space is sent as %20, so the service finds no such agent. The rule and avatar
    // calls differ here, as they trim the id.
    QVERIFY(padded && !*padded);
    QCOMPARE(env_->requests({}).back()["path"], Json("/v1/agents/%20" + agentId_.toStdString()));
  }

  void allAgentsKeepsOwnFirst() {
    const auto agent = [](const char* id) {
      Agent a;
      a.id = QString::fromLatin1(id);
      return a;
    };
    AgentService offline;
    offline.agents = QList<Agent>{agent("a"), agent("b")};
    QCOMPARE(idsOf(offline.allAgents()), (QStringList{"a", "b"}));
    // "b" is already an own agent, " c " equals "c" after trimming, and the blank id is dropped.
    // Of the four shared entries only "c" is added.
    offline.sharedAgents = QList<Agent>{agent("b"), agent("c"), agent(" c "), agent("  ")};
    QCOMPARE(idsOf(offline.allAgents()), (QStringList{"a", "b", "c"}));
    // An upsert returns the agent it replaced. The id "d" is new, so nothing comes back and the
    // agent is appended.
    QVERIFY(!offline.upsertAgent(agent("d")));
    Agent renamed = agent("a");
    renamed.agentName = QStringLiteral("A2");
    // The returned record is the old one, whose name is still empty. The new record takes its
    // place in the list, so "a" stays first.
    QCOMPARE(offline.upsertAgent(renamed)->agentName, QString());
    QCOMPARE(idsOf(offline.agents.value()), (QStringList{"a", "b", "d"}));
  }
};

YORB_TEST(AgentOperationsTest)
#include "AgentOperationsTest.moc"
