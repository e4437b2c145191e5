/*
 * Drives AgentService through its requests against a local service, with a new signed-in
 * environment for each test. A test scripts coming replies for a path with failNext, waits for
 * tasks with finish, then looks at the service's lists, its loaded flag, its error text, the
 * captured log and the requests that arrived. Together the tests separate two ways of failing: a
 * failed load is only logged and keeps the former list, while a failed create also sets the error
 * text.
 */
#include "AgentTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"

#include <QtTest/QtTest>

using namespace yorb::agents;
using yorb::test::DevService;
using yorb::test::finish;
using yorb::test::LogCapture;
using yorb::test::SignedInService;
using Json = nlohmann::json;

namespace {

QStringList idsOf(const QList<Agent>& agents) {
  QStringList out;
  for (const Agent& a : agents)
    out << a.id;
  return out;
}

// The envelope of a successful list reply. The double braces round "list" matter: nlohmann reads a
// list of pairs as an object, whereas {"list", agents} alone would become a two-element array.
Json listBody(const Json& agents) {
  return Json{{"code", 0}, {"msg", "ok"}, {"data", {{"list", agents}}}};
}

} // namespace

class AgentServiceTest : public QObject {
  Q_OBJECT
private:
  // Declared before service_, which is bound to its binder, so that the environment is also
  // destroyed last.
  std::unique_ptr<SignedInService> env_;
  std::unique_ptr<AgentService> service_;

  std::optional<Agent> create(const char* name, int providerType = 1) {
    yorb::http::JsonBody body{{"agent_name", name}, {"provider_type", providerType}};
    // finish() wraps the task's result, itself an optional, in another one; value_or folds both,
    // so an unfinished task and a refused create both come back as nullopt.
    return finish(service_->createAgent(std::move(body))).value_or(std::nullopt);
  }

private Q_SLOTS:
  void init() {
    yorb::test::useKeyTranslations();
    env_ = std::make_unique<SignedInService>();
    // A failed check here makes Qt Test skip the test function, so no test runs against an
    // environment that did not start.
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    service_ = std::make_unique<AgentService>();
    QCOMPARE(service_->bindAuth(env_->binder()), service_.get());
  }
  void cleanup() {
    // The service goes first, while the environment it is bound to still exists.
    service_.reset();
    env_.reset();
  }

  void refreshJoinsTheRunningLoad() {
    QVERIFY(create("Ann"));
    env_->clearRequests();
    // The delay of 300 ms keeps the first load running while the second refresh is started;
    // without it the two might not overlap.
    QVERIFY(env_->service.failNext("/agents/list", Json{{"delay_ms", 300}}));
    auto first = service_->refreshAgents();
    auto second = service_->refreshAgents();
    QVERIFY(finish(first));
    // The second task was never waited for: it is done because it shared the first one's load,
    // which the single request to each path confirms.
    QVERIFY(second.isFinished());
    QCOMPARE(env_->requests("/agents/list").size(), 1u);
    QCOMPARE(env_->requests("/agents/shared-with-me").size(), 1u);
    QVERIFY(service_->loaded.value());
    QCOMPARE(service_->agents.value().size(), 1);
    QCOMPARE(service_->agents.value().first().agentName, QStringLiteral("Ann"));
    // Once done, the next refresh asks again.
    QVERIFY(finish(service_->refreshAgents()));
    QCOMPARE(env_->requests("/agents/list").size(), 2u);
  }

  void resetDropsARunningLoad() {
    QVERIFY(create("Ann"));
    // The delay leaves time to reset before the reply, which holds Ann, arrives.
    QVERIFY(env_->service.failNext("/agents/list", Json{{"delay_ms", 200}}));
    auto load = service_->refreshAgents();
    service_->resetState();
    // The dropped load still has to finish, or its caller would wait forever; its late reply must
    // change neither the list nor the loaded flag.
    QVERIFY(finish(load));
    QVERIFY(!service_->loaded.value());
    QVERIFY(service_->agents.value().isEmpty());
    // The reset forgot the pending load: a new refresh runs on its own.
    QVERIFY(finish(service_->refreshAgents()));
    QVERIFY(service_->loaded.value());
  }

  // Readers that only need the list ask for it once per sign-in: an empty list is an answer, a
  // failing one is asked for three times at most; a reset (the next sign-in) asks again.
  void ensureLoadsOncePerSignIn_data() {
    QTest::addColumn<int>("status");
    // Requests expected after ten calls of ensureAgentsLoaded().
    QTest::addColumn<int>("requests");
    QTest::newRow("empty list") << 200 << 1;
    QTest::newRow("failing list") << 500 << AgentService::kSignInLoadAttempts;
  }
  void ensureLoadsOncePerSignIn() {
    QFETCH(int, status);
    QFETCH(int, requests);
    // A count of 100 outlasts the ten calls and the one after the reset, so the list never starts
    // to succeed halfway.
    if (status != 200)
      QVERIFY(env_->service.failNext("/agents/list", Json{{"status", status}, {"count", 100}}));
    // Ten calls are more than the allowed attempts, so it is the service's limit that stops the
    // requests, not the end of the loop.
    for (int i = 0; i < 10; ++i)
      QVERIFY(finish(service_->ensureAgentsLoaded()));
    QCOMPARE(int(env_->requests("/agents/list").size()), requests);
    QCOMPARE(service_->loaded.value(), status == 200);
    service_->resetState();
    QVERIFY(finish(service_->ensureAgentsLoaded()));
    // The reset gives the attempts back, and one call makes one attempt: the empty list goes from
    // 1 request to 2, the failing one from kSignInLoadAttempts to one more.
    QCOMPARE(int(env_->requests("/agents/list").size()), requests + 1);
  }

  // A prior list of [keep] is in place; one reply of the list then arrives.
  void listReplies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("ids");
    // Start of the one expected log line; empty means that nothing may be logged.
    QTest::addColumn<QString>("logged");
    // The list may be data itself as well as data.list.
    QTest::newRow("data is the list")
        << 200 << QByteArray("{\"code\":0,\"data\":[{\"id\":\"x\"}]}") << QStringList{"x"} << "";
    // A success without a list counts as an empty list, so "keep" goes away, unlike in the failing
    // rows below.
    QTest::newRow("no list empties")
        << 200 << QByteArray("{\"code\":0,\"data\":null}") << QStringList{} << "";
    // Loading is all or nothing: the valid "x" is not taken over either, since the provider_type
    // "3" is text and is not converted.
    QTest::newRow("one bad agent fails all")
        << 200
        << QByteArray("{\"code\":0,\"data\":{\"list\":[{\"id\":\"x\"},{\"provider_type\":\"3\"}]}}")
        << QStringList{"keep"} << "[AgentService][loadAgents] Agent.provider_type expects integer";
    QTest::newRow("element not an object")
        << 200 << QByteArray("{\"code\":0,\"data\":[\"x\"]}") << QStringList{"keep"}
        << "[AgentService][loadAgents] Agent expects a map";
    // Code 0 is not enough: the status must fit too, and the msg of the refused reply is what gets
    // logged.
    QTest::newRow("201 is no success")
        << 201 << QByteArray("{\"code\":0,\"msg\":\"made\",\"data\":[]}") << QStringList{"keep"}
        << "[AgentService][loadAgents] made";
    QTest::newRow("refusal") << 200 << QByteArray("{\"code\":20008,\"msg\":\"busy\"}")
                             << QStringList{"keep"} << "[AgentService][loadAgents] busy";
    QTest::newRow("unauthorized body")
        << 200 << QByteArray("{\"code\":10001,\"msg\":\"expired\"}") << QStringList{"keep"}
        << "[AgentService][loadAgents] Suppressed unauthorized error: expired";
    QTest::newRow("HTTP 401") << 401 << QByteArray("{\"code\":401,\"msg\":\"who\"}")
                              << QStringList{"keep"}
                              << "[AgentService][loadAgents] Suppressed unauthorized error: who";
    QTest::newRow("HTTP 503 text") << 503 << QByteArray("down") << QStringList{"keep"}
                                   << "[AgentService][loadAgents] HTTP 503: Service Unavailable";
  }
  void listReplies() {
    // Json::array keeps the outer braces an array; left to itself, nlohmann could read nested
    // pairs as an object.
    QVERIFY(env_->service.failNext(
        "/agents/list", Json{{"body", listBody(Json::array({{{"id", "keep"}}})).dump()}}));
    QVERIFY(finish(service_->refreshAgents()));
    QCOMPARE(idsOf(service_->agents.value()), QStringList{"keep"});

    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QVERIFY(env_->service.failNext("/agents/list",
                                   Json{{"status", status}, {"body", body.toStdString()}}));
    // Captures from here on, so the load that put "keep" in place adds no line.
    LogCapture log;
    QVERIFY(finish(service_->refreshAgents()));
    QTEST(idsOf(service_->agents.value()), "ids");
    QFETCH(QString, logged);
    const QStringList lines = log.matching(QStringLiteral("[AgentService]"));
    if (logged.isEmpty()) {
      QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
    } else {
      QCOMPARE(lines.size(), 1);
      // Only the start is compared, as a decoding error may go on with details after the expected
      // text.
      QVERIFY2(lines.first().startsWith(logged), qPrintable(lines.first()));
    }
    // A failed load is never shown as the service's error text.
    QVERIFY(service_->errorText().isEmpty());
  }

  void ownAgentRoundTrip() {
    QList<std::pair<AgentNames, AgentNames>> writes;
    // The writer gets the current names by agent id and the former ones. An empty result means
    // success; a text would be logged as the failure.
    service_->setSessionNamesWriter(
        [&writes](AgentNames names, AgentNames previous) -> yorb::core::Task<QString> {
          writes.append({names, previous});
          co_return QString();
        });
    // The spaces test the trimming, and the agent-API type is used because later steps check and
    // rotate its key.
    const std::optional<Agent> created = create("  Ann ", kAgentApiAgent);
    QVERIFY(created);
    QVERIFY(!created->apiKey.isEmpty());
    // The new agent joins the list without a refresh.
    QCOMPARE(service_->agents.value(), QList<Agent>{*created});
    QVERIFY(writes.isEmpty()); // creating touches no session

    QVERIFY(finish(service_->refreshAgents()));
    QCOMPARE(writes.size(), 1);
    // Names are trimmed; the created agent was in the list already, so its name is a former one.
    QCOMPARE(writes[0].first, (AgentNames{{created->id, "Ann"}}));
    QCOMPARE(writes[0].second, (AgentNames{{created->id, "Ann"}}));

    yorb::http::JsonBody rename{{"agent_name", "Bea"}};
    const auto updated = finish(service_->updateAgent(created->id, std::move(rename)));
    QVERIFY(updated && *updated);
    QCOMPARE(writes.size(), 2);
    // An update passes both sides of the rename: Bea as the name now, Ann as the one before.
    QCOMPARE(writes[1].first, (AgentNames{{created->id, "Bea"}}));
    QCOMPARE(writes[1].second, (AgentNames{{created->id, "Ann"}}));
    QCOMPARE(service_->agents.value().size(), 1);
    QCOMPARE(service_->agents.value().first().agentName, QStringLiteral("Bea"));

    const auto rotated = finish(service_->rotateAgentApiKey(created->id));
    QVERIFY(rotated && *rotated);
    QVERIFY((*rotated)->apiKey != created->apiKey);
    // The rotated key must reach the list as well, or it would go on showing the old one.
    QCOMPARE(service_->agents.value().first().apiKey, (*rotated)->apiKey);

    // Comparing the optional with true also fails when the task did not finish.
    QCOMPARE(finish(service_->updateContext(created->id, QStringLiteral("# notes"))), true);
    const auto fetched = finish(service_->getAgent(created->id));
    QVERIFY(fetched && *fetched);
    QCOMPARE((*fetched)->contextFile, QStringLiteral("# notes"));

    // Agent id, category id and sort order; the request body below shows the field each one goes
    // to.
    QList<AgentSortItem> order{{created->id, QStringLiteral("c1"), 4}};
    QCOMPARE(finish(service_->batchSortAgents(order)), true);
    QCOMPARE(env_->requests("/agents/batch-sort").at(0)["body"],
             (Json{{"items", Json::array({Json{{"agent_id", created->id.toStdString()},
                                               {"category_id", "c1"},
                                               {"sort_order", 4}}})}}));

    QCOMPARE(finish(service_->deleteAgent(created->id)), true);
    QVERIFY(service_->agents.value().isEmpty());
    const auto gone = finish(service_->getAgent(created->id));
    // The task finished (outer optional set) but found no agent (inner one empty).
    QVERIFY(gone && !*gone);
  }

  void sessionWriteFailureIsLogged() {
    QVERIFY(create("Ann"));
    service_->setSessionNamesWriter([](AgentNames, AgentNames) -> yorb::core::Task<QString> {
      co_return QStringLiteral("disk full");
    });
    LogCapture log;
    QVERIFY(finish(service_->refreshAgents()));
    QVERIFY(service_->loaded.value()); // the new list stays
    // The writer's text is logged under loadAgents, the operation that called it.
    QCOMPARE(log.matching("[AgentService]"), QStringList{"[AgentService][loadAgents] disk full"});
  }

  void createFailures_data() {
    QTest::addColumn<QByteArray>("failure"); // scripted reply, or empty for the real one
    QTest::addColumn<QString>("errorText");
    // With nothing scripted the local service answers itself and refuses the blank name sent
    // below. The other rows send the same name, but their scripted reply decides.
    QTest::newRow("refused input") << QByteArray() << "agent_name is required";
    QTest::newRow("rate limited") << QByteArray("{\"code\":10005,\"msg\":\"slow down\"}")
                                  << "<auth_error_rate_limit>";
    QTest::newRow("blank msg") << QByteArray("{\"code\":20008,\"msg\":\"  \"}")
                               << "<common_unknown_error>";
    // A success code with unusable data is still a failure, and the decoding error becomes the
    // error text.
    QTest::newRow("data not an object")
        << QByteArray("{\"code\":0,\"data\":[]}") << "Agent expects a map, got array";
  }
  void createFailures() {
    QFETCH(QByteArray, failure);
    if (!failure.isEmpty())
      QVERIFY(env_->service.failNext("/agents/create", Json{{"body", failure.toStdString()}}));
    // An earlier error is set first, to show that the new failure replaces it.
    service_->setError(QStringLiteral("old"));
    LogCapture log;
    yorb::http::JsonBody body{{"agent_name", " "}};
    const auto created = finish(service_->createAgent(std::move(body)));
    // The call itself completes; a failure shows as an empty agent inside the result.
    QVERIFY(created && !*created);
    QTEST(service_->errorText(), "errorText");
    QCOMPARE(log.matching("[AgentService][createAgent]").size(), 1);
    QVERIFY(service_->agents.value().isEmpty());
  }

  void sharing() {
    const auto agent = create("Shared");
    QVERIFY(agent);
    const QString bob = DevService::bob().id;
    QCOMPARE(finish(service_->shareAgentTo(agent->id, bob)), true);
    QCOMPARE(finish(service_->listAgentShares(agent->id)), QStringList{bob});

    // Bob sees it among the agents shared with him, after his own (none).
    yorb::test::SignedInAuth bobAuth(env_->service, DevService::bob());
    AgentService bobAgents;
    // Bob's service has its own sign-in but talks to the same local service, so it sees what the
    // first user shares.
    bobAgents.bindAuth(bobAuth.binder());
    QVERIFY(finish(bobAgents.refreshAgents()));
    QVERIFY(bobAgents.loaded.value());
    QVERIFY(bobAgents.agents.value().isEmpty());
    QCOMPARE(idsOf(bobAgents.sharedAgents.value()), QStringList{agent->id});
    // allAgents() joins both lists; with none of his own, only the shared agent is left.
    QCOMPARE(idsOf(bobAgents.allAgents()), QStringList{agent->id});

    // A refused reply is silent; a refused status is an error of the request, and logged.
    const QString shares = "/agents/" + agent->id + "/shares";
    // The scripted reply is used up by the next share, so the one to "no-such-user" gets the local
    // service's real refusal.
    QVERIFY(env_->service.failNext(shares, Json{{"body", "{\"code\":20008,\"msg\":\"no\"}"}}));
    LogCapture log;
    QCOMPARE(finish(service_->shareAgentTo(agent->id, bob)), false);
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(finish(service_->shareAgentTo(agent->id, QStringLiteral("no-such-user"))), false);
    // The capture covers both refused shares, so this single line also shows that the first one
    // added nothing.
    QCOMPARE(log.lines, QStringList{"[AgentService][shareAgentTo] shared_to must be another user"});
    QCOMPARE(finish(service_->revokeAgentShare(agent->id, bob)), true);
    QCOMPARE(finish(service_->listAgentShares(agent->id)), QStringList());
    // Bob's list follows the revocation once he refreshes.
    QVERIFY(finish(bobAgents.refreshAgents()));
    QVERIFY(bobAgents.sharedAgents.value().isEmpty());
  }
};

YORB_TEST(AgentServiceTest)
#include "AgentServiceTest.moc"
