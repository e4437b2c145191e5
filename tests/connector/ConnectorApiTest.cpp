#include "ConnectorTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using namespace yorb::connector;
using yorb::test::ConnectorFixture;
using yorb::test::finish;
using yorb::test::LogCapture;
using Json = nlohmann::json;

namespace {

// The blank and the slash both need encoding in a path. An unencoded slash would split the name
// into two segments and reach another route.
const QString kAgentName = QStringLiteral("a b/c");
const QString kEncodedName = QStringLiteral("a%20b%2Fc");

Json agentEntry(const QString& name, bool busy = false) {
  return Json{{"name", name.toStdString()},
              {"agentId", "ag_1"},
              {"clientType", "codex"},
              {"alive", true},
              {"busy", busy},
              {"adapterType", "cli"}};
}

// The body for adding an agent. Its api_key is a recognisable text that the test looks for in the
// log.
yorb::http::JsonBody localAgent(const QString& name) {
  return yorb::http::JsonBody{{"name", name.toStdString()},
                              {"ws_url", "ws://127.0.0.1:27180/agent"},
                              {"agent_id", "ag_9"},
                              {"api_key", "sk-agent-secret"},
                              {"client_type", "claude"}};
}

} // namespace

class ConnectorApiTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ConnectorFixture> f_;

  // The reference is good for the current test only, since init and cleanup replace the fixture.
  ConnectorController& c() { return *f_->controller; }
  // Healthy, with the first probe and latest-version refresh it begins done.
  void bringUp(const Json& state = Json::object()) {
    QVERIFY(f_->standIn.setState(state));
    QVERIFY(finish(c().checkHealth()));
    QVERIFY(c().running);
    // The health check starts a probe and a version refresh that run on after it has finished.
    // Waiting for both keeps them from using up a reply scripted later or from changing a count of
    // requests.
    QTRY_VERIFY_WITH_TIMEOUT(!c().probing && !f_->standIn.requests("/api/upgrade").empty(), 5000);
    QVERIFY(finish(c().refreshLatestVersion()));
  }
  // Null when there was no such request, so a comparison fails with a clear text where back() on
  // an empty list would be undefined.
  Json lastRequest(const QString& path) {
    const Json all = f_->standIn.requests(path);
    return all.empty() ? Json() : all.back();
  }

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ConnectorFixture>();
    QVERIFY2(f_->ready(), qPrintable(f_->standIn.errorString()));
  }
  void cleanup() { f_.reset(); }

  void probeRowsAndQuery() {
    bringUp(Json{{"agents", Json::array({agentEntry(kAgentName)})}});
    // This row comes from the probe that the health check began; the test itself has not probed
    // yet.
    QCOMPARE(c().probeRows.value().size(), 1);
    QCOMPARE(lastRequest("/api/probe")["query"], Json("timeoutMs=15000"));
    // The argument adds fresh=true to the query. The default leaves it out, as the comparison
    // above shows.
    QVERIFY(finish(c().probeAll(true)));
    QCOMPARE(lastRequest("/api/probe")["query"], Json("fresh=true&timeoutMs=15000"));
    const ConnectorAgentProbe& row = c().probeRows.value().first();
    QCOMPARE(row.agentName, kAgentName);
    QCOMPARE(row.status, QStringLiteral("healthy"));
    QVERIFY(row.conversation && row.conversation->ok && row.conversation->latencyMs == 120);
    QCOMPARE(c().installedClients.value(),
             QList<ConnectorInstalledClient>({{"claude", "claude", true}}));
    QVERIFY(!c().probing);
  }

  // One row has a good status and a body of the wrong type, the other a refused status. Both must
  // end the same way: an error text, and the old rows kept.
  void malformedProbeKeepsRows_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("total as text")
        << 200 << QByteArray(R"({"total":"3"})") << "probe.total expects integer, got string";
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":"x"})")
                                  << "The reply has the refused status code 500.";
  }
  void malformedProbeKeepsRows() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    LogCapture log;
    bringUp(Json{{"agents", Json::array({agentEntry(kAgentName)})}});
    // A copy, taken before the failing probe, so that the comparison covers the whole content of
    // the rows and not just their number.
    const auto rows = c().probeRows.value();
    QCOMPARE(rows.size(), 1);
    QVERIFY(f_->standIn.script(
        "/api/probe", Json{{"status", status}, {"body", Json::parse(body.toStdString())}}));
    QVERIFY(finish(c().probeAll()));
    // Interface texts appear in these tests as a key with its arguments in angle brackets, so the
    // checks do not depend on a language.
    QCOMPARE(c().lastError.value(), QStringLiteral("<system_probe_failed %1>").arg(error));
    QCOMPARE(c().probeRows.value(), rows);
    QCOMPARE(log.count(QStringLiteral("[probeAll] error: ") + error), 1);
    QVERIFY(!c().probing);
  }

  // Nothing has brought the connector up, so the probe must not send a request. It still clears
  // the rows and clients left from before, which would otherwise show a state that no longer
  // holds.
  void probeOfAStoppedConnector() {
    c().probeRows = QList<ConnectorAgentProbe>({ConnectorAgentProbe{}});
    c().installedClients = QList<ConnectorInstalledClient>({ConnectorInstalledClient{}});
    QVERIFY(finish(c().probeAll()));
    QVERIFY(c().probeRows.value().isEmpty());
    QVERIFY(c().installedClients.value().isEmpty());
    QVERIFY(f_->standIn.requests("/api/probe").empty());
  }

  void probeReplyAfterOfflineIsDropped() {
    bringUp(Json{{"agents", Json::array({agentEntry(kAgentName)})}});
    // The delay keeps the reply under way while the connector is marked offline below.
    QVERIFY(f_->standIn.script("/api/probe", Json{{"delay_ms", 300}}));
    // Started but not awaited: the offline mark has to fall between the request and its reply.
    const auto probe = c().probeAll();
    QVERIFY(c().probing);
    c().markOffline(QStringLiteral("gone"));
    QVERIFY(finish(probe));
    // bringUp had left one row. It is gone after the offline mark, and the late reply must not
    // bring it back or replace the error "gone".
    QVERIFY(c().probeRows.value().isEmpty());
    QCOMPARE(c().lastError.value(), QStringLiteral("gone"));
    QVERIFY(!c().probing);
  }

  void addLocalAgent() {
    LogCapture log;
    bringUp();
    // finish gives an optional, and an empty one counts as a failure here as well.
    QVERIFY(finish(c().addLocalAgent(localAgent(kAgentName))).value_or(false));
    // The health check after the add sees the new agent.
    QCOMPARE(c().agents.value().size(), 1);
    const Json sent = lastRequest("/api/agents")["body"];
    QCOMPARE(sent["agent_id"], Json("ag_9"));
    QCOMPARE(sent["api_key"], Json("***")); // sent; masked only in the stand-in's log
    // The key has to reach the connector but must not show up in a log line, whatever the level.
    for (const QString& line : log.all())
      QVERIFY2(!line.contains(u"sk-agent-secret"), qPrintable(line));
  }

  void addLocalAgentFailures_data() {
    QTest::addColumn<Json>("script"); // null: the real route
    QTest::addColumn<QString>("lastError");
    // Success is tied to the created status, so even a 200 fails, and the error text comes from
    // the body.
    QTest::newRow("200 is not created")
        << Json{{"status", 200}, {"body", {{"error", "quota"}}}} << "quota";
    QTest::newRow("refused with error") << Json() << "agent a b/c already exists";
    // The body is a plain text and not an object with an error member, so the general message is
    // used.
    QTest::newRow("refused without error")
        << Json{{"status", 500}, {"body", "oops"}} << "<system_add_failed>";
  }
  void addLocalAgentFailures() {
    QFETCH(Json, script);
    QFETCH(QString, lastError);
    bringUp(Json{{"agents", Json::array({agentEntry(kAgentName)})}});
    if (!script.is_null()) QVERIFY(f_->standIn.script("/api/agents", script));
    QCOMPARE(finish(c().addLocalAgent(localAgent(kAgentName))), std::optional(false));
    QCOMPARE(c().lastError.value(), lastError);
  }

  void addLocalAgentWithoutAnswer() {
    f_->standIn.kill();
    QCOMPARE(finish(c().addLocalAgent(localAgent(kAgentName))), std::optional(false));
    QCOMPARE(c().lastError.value(), QStringLiteral("<system_add_failed>"));
  }

  void agentPathsEncodeTheName() {
    bringUp(Json{{"agents", Json::array({agentEntry(kAgentName)})}});
    QCOMPARE(finish(c().restartLocalAgent(kAgentName)), std::optional(true));
    QCOMPARE(f_->standIn.requests("/api/agents/" + kEncodedName + "/restart").size(), 1u);
    QCOMPARE(finish(c().removeLocalAgent(kAgentName)), std::optional(true));
    QCOMPARE(f_->standIn.requests("/api/agents/" + kEncodedName).size(), 1u);
    QVERIFY(c().agents.value().isEmpty());
    // Gone now: both fail, and leave the error alone.
    c().lastError = QStringLiteral("kept");
    QCOMPARE(finish(c().removeLocalAgent(kAgentName)), std::optional(false));
    QCOMPARE(finish(c().restartLocalAgent(kAgentName)), std::optional(false));
    QCOMPARE(c().lastError.value(), QStringLiteral("kept"));
  }

  // An empty name leaves an empty segment, and "." and ".." are resolved away in a URL even though
  // encoding does not change them. The request would then hit a different path, so these names
  // fail before anything is sent.
  void namesThatAreDotSegmentsSendNothing() {
    bringUp();
    // bringUp has waited for its background requests, so the count can change only through the
    // calls below.
    const auto before = f_->standIn.requests().size();
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
      QCOMPARE(finish(c().removeLocalAgent(name)), std::optional(false));
      QCOMPARE(finish(c().restartLocalAgent(name)), std::optional(false));
      QCOMPARE(finish(c().setRelayEnabled(name, true)),
               std::optional(YorbRelayToggleResult::failed));
    }
    QCOMPARE(f_->standIn.requests().size(), before);
  }

  void listLocalAgents() {
    bringUp(Json{{"agents", Json::array({agentEntry(QStringLiteral("x"))})}});
    // Two layers: the outer optional is whether the call finished, the inner one whether it gave a
    // list.
    const auto list = finish(c().listLocalAgents());
    QVERIFY(list && *list);
    QCOMPARE((*list)->size(), 1);
    QCOMPARE((**list)[0]["agentId"], Json("ag_1"));
    // One element that is not an object spoils the whole reply. The result is no list, not a
    // shorter one.
    QVERIFY(f_->standIn.script("/api/agents", Json{{"body", Json::array({1})}}));
    const auto malformed = finish(c().listLocalAgents());
    QVERIFY(malformed && !*malformed);
  }

  // Runs without bringUp: the request is sent although no health check has marked the connector as
  // running.
  void installAgentClient() {
    QCOMPARE(finish(c().installAgentClient(QStringLiteral("codex"))), std::optional(true));
    QCOMPARE(lastRequest("/api/install")["body"], Json({{"agentType", "codex"}}));
    // The error may be an object. Its code, the number 42, then becomes the text of lastError.
    QVERIFY(f_->standIn.script("/api/install",
                               Json{{"status", 500}, {"body", {{"error", {{"code", 42}}}}}}));
    QCOMPARE(finish(c().installAgentClient(QStringLiteral("codex"))), std::optional(false));
    QCOMPARE(c().lastError.value(), QStringLiteral("42"));
    // Accepted (202) is not taken as success either, and without an error in the body the general
    // message appears.
    QVERIFY(f_->standIn.script("/api/install", Json{{"status", 202}}));
    QCOMPARE(finish(c().installAgentClient(QStringLiteral("codex"))), std::optional(false));
    QCOMPARE(c().lastError.value(), QStringLiteral("<system_install_request_failed>"));
  }

  // The connector's own answer comes first. npm is asked when the connector names no version at
  // all or answers 404 or 501; other bad answers leave the known version alone.
  void latestVersion_data() {
    QTest::addColumn<Json>("health"); // state members set before the connector comes up
    QTest::addColumn<Json>("script"); // for GET /api/upgrade on every request; null: none
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("npmAsked");
    const Json offer{{"upgrade", {{"available", true}, {"release", {{"version", "v3.17.1"}}}}}};
    QTest::newRow("offer, kept as received") << offer << Json() << "v3.17.1" << false;
    // An offer whose version cannot be read as one changes nothing and does not lead to npm: the
    // starting value 1.0.0 stays.
    QTest::newRow("offer without a version")
        << Json{{"upgrade", {{"available", true}, {"release", {{"version", "soon"}}}}}} << Json()
        << "1.0.0" << false;
    QTest::newRow("no offer: running is newest") << Json::object() << Json() << "3.16.2" << false;
    QTest::newRow("no offer, no version")
        << Json{{"version", nullptr}} << Json() << "3.17.0" << true;
    QTest::newRow("older connector 404")
        << Json::object() << Json{{"status", 404}} << "3.17.0" << true;
    QTest::newRow("older connector 501")
        << Json::object() << Json{{"status", 501}} << "3.17.0" << true;
    QTest::newRow("other status settles")
        << Json::object() << Json{{"status", 500}} << "1.0.0" << false;
    QTest::newRow("body not an object settles")
        << Json::object() << Json{{"body", Json::array({1})}} << "1.0.0" << false;
  }
  void latestVersion() {
    QFETCH(Json, health);
    QFETCH(Json, script);
    QFETCH(QString, latest);
    QFETCH(bool, npmAsked);
    QVERIFY(f_->standIn.setState(health));
    // The health check begins a refresh of its own before the one awaited below, so the script has
    // to last for more than one request.
    if (!script.is_null()) QVERIFY(f_->standIn.script("/api/upgrade", script, 100));
    c().latestVersion = QStringLiteral("1.0.0");
    QVERIFY(finish(c().checkHealth()));
    QVERIFY(c().running);
    QVERIFY(finish(c().refreshLatestVersion()));
    QCOMPARE(c().latestVersion.value(), latest);
    QCOMPARE(!f_->standIn.requests("/npm-registry/yorb-connector/latest").empty(), npmAsked);
  }

  // Without a registry of its own the controller reads the user's npm configuration; it runs
  // no npm process for it.
  void latestVersionFromTheUsersRegistry_data() {
    QTest::addColumn<QString>("npmrc"); // the user's npmrc
    QTest::addColumn<QString>("latest");
    QTest::newRow("configured registry") << "; mirror\nregistry = REGISTRY\n"
                                         << "3.17.0";
    // The text "undefined" does not count as a registry, so there is no one to ask and the version
    // stays.
    QTest::newRow("nothing usable") << "registry=undefined\n"
                                    << "1.0.0";
  }
  void latestVersionFromTheUsersRegistry() {
    QFETCH(QString, npmrc);
    QFETCH(QString, latest);
    QTemporaryDir home;
    QFile file(home.filePath(QStringLiteral(".npmrc")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(npmrc.replace(QStringLiteral("REGISTRY"), f_->registryBase()).toUtf8());
    file.close();
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // A failed check returns from the test at once, so the home directory is put back by a guard
    // and not by a last line.
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    // npm settings in the environment of the machine running the test could otherwise decide the
    // registry in place of the file written above.
    for (const char* name : {"NPM_CONFIG_REGISTRY", "npm_config_registry", "NPM_CONFIG_USERCONFIG",
                             "npm_config_userconfig"})
      qunsetenv(name);
    ConnectorSetup setup;
    setup.endpoints = ConnectorEndpoints::onPorts(f_->standIn.healthPort(), f_->standIn.apiPort());
    setup.runner = f_->runner;
    setup.timers = &f_->timers;
    ConnectorController controller(setup);
    controller.latestVersion = QStringLiteral("1.0.0");
    QVERIFY(finish(controller.refreshLatestVersion()));
    QCOMPARE(controller.latestVersion.value(), latest);
    QCOMPARE(f_->runner->calls, QStringList());
    // Not running: the connector was not asked.
    QVERIFY(f_->standIn.requests("/api/upgrade").empty());
  }

  // The registry answers but has no version to give. It is asked once, and the known version
  // stays.
  void npmFailureKeepsLatest() {
    QVERIFY(f_->standIn.setState(Json{{"npm_latest", nullptr}}));
    c().latestVersion = QStringLiteral("1.0.0");
    QVERIFY(finish(c().refreshLatestVersion()));
    QCOMPARE(c().latestVersion.value(), QStringLiteral("1.0.0"));
    QCOMPARE(f_->standIn.requests("/npm-registry/yorb-connector/latest").size(), 1u);
  }

  // Three outcomes in a row: the offered version is queued, then refused with the status in the
  // text once the offer is withdrawn, and at last the connector cannot be reached.
  void requestUpgrade() {
    bringUp(Json{{"upgrade", {{"available", true}, {"release", {{"version", "3.17.1"}}}}}});
    QCOMPARE(c().latestVersion.value(), QStringLiteral("3.17.1"));
    // Moves the fake clock away from the bring-up, so the time stored with the request must have
    // been taken when it was made.
    f_->timers.advance(5000);
    QCOMPARE(finish(c().requestUpgrade()), std::optional(ConnectorUpgradeOutcome::queued));
    QCOMPARE(c().upgradeTargetVersion.value(), QStringLiteral("3.17.1"));
    QCOMPARE(c().upgradeRequestedAt.value(), std::optional(f_->now()));
    QCOMPARE(f_->standIn.state()["upgrades_queued"], Json(1));
    // The stand-in refuses once nothing is offered.
    QVERIFY(f_->standIn.setState(Json{{"upgrade", {{"available", false}}}}));
    QCOMPARE(finish(c().requestUpgrade()), std::optional(ConnectorUpgradeOutcome::failed));
    QCOMPARE(c().lastError.value(), QStringLiteral("<system_upgrade_refused 409>"));
    QVERIFY(f_->standIn.script("/api/upgrade", Json{{"silence", true}}));
    f_->standIn.kill();
    QCOMPARE(finish(c().requestUpgrade()), std::optional(ConnectorUpgradeOutcome::failed));
    QCOMPARE(c().lastError.value(), QStringLiteral("<system_connection_failed>"));
  }

  // With no running connector to ask, the upgrade installs the package through npm. The rows cover
  // success, a refused permission and a time-out, where the exit code 0 must not count as success.
  void upgradeOfAStoppedConnectorReinstalls_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<ConnectorUpgradeOutcome>("outcome");
    QTest::addColumn<QString>("installLog");
    QTest::addColumn<QString>("lastError");
    QTest::newRow("installed") << 0 << false << ConnectorUpgradeOutcome::installed
                               << "added 1 package\n\n<system_install_done_verifying>\n"
                               << "";
    QTest::newRow("failed") << 1 << false << ConnectorUpgradeOutcome::failed << "added 1 package\n"
                            << "<system_permission_denied npm install yorb-connector>";
    QTest::newRow("timed out") << 0 << true << ConnectorUpgradeOutcome::failed
                               << "added 1 package\n"
                               << "<system_install_timeout_seconds 120>";
  }
  void upgradeOfAStoppedConnectorReinstalls() {
    QFETCH(int, exitCode);
    QFETCH(bool, timeout);
    QFETCH(ConnectorUpgradeOutcome, outcome);
    QFETCH(QString, installLog);
    QFETCH(QString, lastError);
    yorb::test::FakeProcessRunner::Answer npm;
    npm.exitCode = exitCode;
    npm.timeout = timeout;
    // The output arrives in pieces that do not end at line breaks. The log has to join them to
    // "added 1 package".
    npm.chunks = QStringList{QStringLiteral("added 1 "), QStringLiteral("package\n")};
    // The EACCES line is what leads to the permission text in lastError. The log is compared by
    // its beginning, so this extra line does not disturb it.
    if (exitCode != 0) npm.chunks.append(QStringLiteral("npm ERR! code EACCES\n"));
    f_->runner->answer(QStringLiteral("npm install -g yorb-connector"), npm);
    // Lets the lookup of the command on the PATH succeed, which the installed row needs after npm
    // is done.
    f_->runner->answerExit(QStringLiteral("PATH yorb-connector"), 0);
    c().installLog = QStringLiteral("an earlier install");
    QStringList logs;
    // The notifier must be kept in a variable: the subscription ends when it is destroyed. It is
    // declared after logs, so it goes first and never writes to a list that is gone.
    const auto notifier = c().installLog.addNotifier([&] { logs << c().installLog.value(); });
    QCOMPARE(finish(c().requestUpgrade()), std::optional(outcome));
    QCOMPARE(logs.first(), QString()); // emptied first
    QCOMPARE(logs.at(1), QStringLiteral("<system_executing npm install yorb-connector>\n"));
    // The line about the running command, seen in the step before, is no longer at the front: the
    // output of npm has taken its place.
    QVERIFY(c().installLog.value().startsWith(installLog));
    QCOMPARE(c().lastError.value(), lastError);
    QCOMPARE(c().installed.value(), outcome == ConnectorUpgradeOutcome::installed);
    QVERIFY(f_->standIn.requests("/api/upgrade").empty());
  }

  // The order matters: enabling fails with needsKey until a credential has been applied, and
  // succeeds afterwards. The agent is busy throughout, so both successes come back as okButBusy.
  void relayFlow() {
    LogCapture log;
    bringUp(Json{{"agents", Json::array({agentEntry(kAgentName, true)})}});
    QCOMPARE(finish(c().setRelayEnabled(kAgentName, true)),
             std::optional(YorbRelayToggleResult::needsKey));
    QCOMPARE(finish(c().applyRelayCredential(kAgentName, "ag_1", "https://relay.test/anthropic",
                                             "https://relay.test/openai", "vk-secret-1", "")),
             std::optional(YorbApplyRelayCredentialResult::okButBusy));
    const Json credential = lastRequest("/api/proxy/agents/" + kEncodedName + "/relay-credential");
    QCOMPARE(credential["body"], Json({{"agent_id", "ag_1"},
                                       {"virtual_key", "***"},
                                       {"anthropic_base_url", "https://relay.test/anthropic"},
                                       {"openai_base_url", "https://relay.test/openai"}}));
    QCOMPARE(finish(c().setRelayEnabled(kAgentName, true, "claude-sonnet")),
             std::optional(YorbRelayToggleResult::okButBusy));
    QCOMPARE(lastRequest("/api/proxy/agents/" + kEncodedName + "/enabled")["body"],
             Json({{"enabled", true}, {"model", "claude-sonnet"}}));
    const auto relayed = finish(c().listRelayAgents());
    QVERIFY(relayed && *relayed);
    QCOMPARE(**relayed, QSet<QString>({kAgentName}));
    for (const QString& line : log.all())
      QVERIFY2(!line.contains(u"vk-secret-1"), qPrintable(line));
  }

  // A result depends on the status and the code together. Results with a meaning of their own
  // leave lastError alone, unless the body brings an error text; the failed ones store the status.
  void relayToggleStatuses_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<Json>("body");
    QTest::addColumn<YorbRelayToggleResult>("result");
    QTest::addColumn<QString>("lastError");
    using R = YorbRelayToggleResult;
    QTest::newRow("cancelled") << 409 << Json{{"code", "RELAY_TOGGLE_CANCELLED"}} << R::cancelled
                               << "kept";
    // A 409 means a missing key by default, so it needs no body. Only the cancel code changes
    // that.
    QTest::newRow("409 without body") << 409 << Json() << R::needsKey << "kept";
    QTest::newRow("ws offline") << 503 << Json{{"code", "RELAY_WS_OFFLINE"}} << R::wsOffline
                                << "kept";
    QTest::newRow("503 other") << 503 << Json{{"code", "BUSY"}} << R::failed << "HTTP 503";
    QTest::newRow("credential timeout")
        << 504 << Json{{"code", "RELAY_CREDENTIAL_TIMEOUT"}} << R::credentialTimeout << "kept";
    QTest::newRow("unsupported") << 400 << Json{{"code", "RELAY_UNSUPPORTED"}}
                                 << R::unsupportedServer << "kept";
    QTest::newRow("credential failed")
        << 502 << Json{{"code", "RELAY_CREDENTIAL_FAILED"}, {"error", "bad key"}}
        << R::credentialFailed << "bad key";
    // The same result as the row above, but with no text to show the earlier error stays.
    QTest::newRow("credential failed, no text")
        << 502 << Json{{"code", "RELAY_CREDENTIAL_FAILED"}} << R::credentialFailed << "kept";
    QTest::newRow("busy") << 200 << Json{{"busy", true}} << R::okButBusy << "kept";
    // The status 200 is enough for success. A body that is not an object just cannot report the
    // agent as busy.
    QTest::newRow("ok, not an object") << 200 << Json("fine") << R::ok << "kept";
    // The offline code is honoured on 503, not on 500, so this falls through to the general
    // failure.
    QTest::newRow("code on another status")
        << 500 << Json{{"code", "RELAY_WS_OFFLINE"}} << R::failed << "HTTP 500";
  }
  void relayToggleStatuses() {
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(YorbRelayToggleResult, result);
    QFETCH(QString, lastError);
    Json script{{"status", status}};
    // For a null body the script gets no body member, which lets a row test a reply without one.
    if (!body.is_null()) script["body"] = body;
    QVERIFY(f_->standIn.script("/api/proxy/agents/" + kEncodedName + "/enabled", script));
    c().lastError = QStringLiteral("kept");
    QCOMPARE(finish(c().setRelayEnabled(kAgentName, false)), std::optional(result));
    QCOMPARE(c().lastError.value(), lastError);
  }

  void relayCredentialStatuses() {
    QVERIFY(f_->standIn.script("/api/proxy/agents/" + kEncodedName + "/relay-credential",
                               Json{{"status", 404}}));
    QCOMPARE(finish(c().applyRelayCredential(kAgentName, "ag", "a", "o", "k", "m")),
             std::optional(YorbApplyRelayCredentialResult::failed));
    QCOMPARE(c().lastError.value(), QStringLiteral("HTTP 404"));
    QVERIFY(f_->standIn.setState(Json{{"agents", Json::array({agentEntry(kAgentName)})}}));
    QCOMPARE(finish(c().applyRelayCredential(kAgentName, "ag", "a", "o", "k", "m")),
             std::optional(YorbApplyRelayCredentialResult::ok));
    // Here the model is not empty, so it is sent and kept with the credential, unlike in
    // relayFlow.
    QCOMPARE(f_->standIn.state()["credentials"][kAgentName.toStdString()]["model"], Json("m"));
  }

  // Each call must tell an unreachable connector from one that refuses: the two changes return
  // offline, and the list gives an empty inner optional, not an empty set.
  void relayWithoutConnector() {
    f_->standIn.kill();
    QCOMPARE(finish(c().setRelayEnabled(kAgentName, true)),
             std::optional(YorbRelayToggleResult::offline));
    QVERIFY(!c().lastError.value().isEmpty());
    QCOMPARE(finish(c().applyRelayCredential(kAgentName, "ag", "a", "o", "k", "")),
             std::optional(YorbApplyRelayCredentialResult::offline));
    QCOMPARE(c().lastError.value(), QStringLiteral("connectionError"));
    const auto relayed = finish(c().listRelayAgents());
    QVERIFY(relayed && !*relayed);
  }
};

YORB_TEST(ConnectorApiTest)
#include "ConnectorApiTest.moc"
