// What the agent panel makes of the connector's lists: client type groups with the sentry filter
// and the severity order, the deployed agents of a type, a probe's detail lines, a deployed
// agent's line, the name offered for a new agent and the strip's badge.
#include "TestRegistry.h"

#include "connector/AgentClientGroups.h"
#include "connector/LocalAgentAdding.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using Json = nlohmann::json;

namespace {

// Each text as "key(@param …)", so a test sees which text and which parameters were used.
void useKeyTexts() {
  // Covers the texts the tests compare. For example, a pool with 0 of 2 ready comes out as
  // "system_pool_ready(0/2)", so the expected values do not depend on the wording of a language.
  i18n::TranslationTable table;
  const QList<QPair<const char*, const char*>> keys{
      {"common_offline", ""},
      {"system_agent_busy", ""},
      {"system_agent_ready", ""},
      {"system_cli_installed", "@command @version"},
      {"system_cli_not_installed", ""},
      {"system_cli_path", "@path"},
      {"system_command_installed_agent_zero", ""},
      {"system_conversation_failed", ""},
      {"system_conversation_ok", ""},
      {"system_conversation_ok_latency", "@latencyMs"},
      {"system_deployed_probe", "@deployed @probed"},
      {"system_installed_no_deployed", "@label"},
      {"system_label_not_installed_hint", "@label"},
      {"system_no_deployed_agents", "@label"},
      {"system_not_installed_click_install", ""},
      {"system_pool_ready", "@ready/@total"},
      {"system_process", "@details"},
      {"system_process_line_not_started", ""},
      {"system_process_started", ""},
      {"system_status_running", ""},
  };
  // A key with an empty parameter text stands for itself. Others get the parameter pattern in
  // parentheses, and the translation call fills in the @ names.
  for (const auto& [key, params] : keys)
    table.insert(QString::fromLatin1(key),
                 QString::fromLatin1(key) +
                     (*params ? u'(' + QString::fromLatin1(params) + u')' : QString()));
  i18n::setTranslationTable(table);
}

// Sets just the three fields that most rows need and takes them as they are, so stray spaces and
// capitals reach the code under test.
ConnectorAgentProbe probe(const QString& name, const QString& type, const QString& status) {
  ConnectorAgentProbe p;
  p.agentName = name;
  p.clientType = type;
  p.status = status;
  return p;
}

// Without a command the type serves as the command too, so a row names one only where the two must
// differ.
ConnectorInstalledClient client(const QString& type, bool installed, const QString& command = {}) {
  return ConnectorInstalledClient{type, command.isEmpty() ? type : command, installed};
}

// Writes each group as "id=status/number of probes", in the order returned. A comparison therefore
// also checks the order of the groups.
QStringList describe(const QList<AgentClientGroup>& groups) {
  QStringList out;
  for (const AgentClientGroup& g : groups)
    out << g.type.id + u'=' + g.status + u'/' + QString::number(g.probes.size());
  return out;
}

// The functions under test take a list of JSON objects, while the tests write one JSON array. This
// splits it and keeps the order.
QList<Json> agentList(const Json& list) {
  QList<Json> out;
  for (const Json& a : list)
    out << a;
  return out;
}

} // namespace

// The data columns carry these list types, so they are declared to Qt's meta-type system. The
// macro has to stand outside the namespaces and before the first use.
Q_DECLARE_METATYPE(QList<yorb::connector::ConnectorAgentProbe>)
Q_DECLARE_METATYPE(QList<yorb::connector::ConnectorInstalledClient>)

class AgentClientGroupsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Runs before each test function and each data row, so the key texts are in place for every
  // comparison.
  void init() { useKeyTexts(); }

  void groupsByClientType_data() {
    using Probes = QList<ConnectorAgentProbe>;
    using Clients = QList<ConnectorInstalledClient>;
    QTest::addColumn<Probes>("probes");
    QTest::addColumn<Clients>("installed");
    QTest::addColumn<QStringList>("groups");
    QTest::newRow("type trimmed and any case") << Probes{probe("a", " Claude ", "healthy")}
                                               << Clients{} << QStringList{"claude=healthy/1"};
    // "vim" is not a type the table knows, and an empty type cannot be matched. Neither may appear
    // as a group of its own.
    QTest::newRow("unknown and empty types are dropped")
        << Probes{probe("a", "vim", "healthy"), probe("b", "", "error")} << Clients{}
        << QStringList{};
    // The first three probes are dropped by type, by name and by the trimmed command. All three
    // carry "error", so the group showing healthy with one probe proves that they are gone. The
    // qwen client is dropped for its command, although its type is fine.
    QTest::newRow("sentry by type, name or command, any case")
        << Probes{probe("a", "SENTRY", "error"), probe("Sentry", "claude", "error"),
                  [] {
                    // The type is an ordinary one here, so only the command can cause the drop.
                    ConnectorAgentProbe p = probe("c", "codex", "error");
                    p.cli = ConnectorCliProbe{QStringLiteral(" sentry "), {}, {}, true};
                    return p;
                  }(),
                  probe("d", "codex", "healthy")}
        << Clients{client("sentry", true), client("qwen", true, "Sentry")}
        << QStringList{"codex=healthy/1"};
    // A group takes the most severe status among its probes, and the count includes all of them.
    QTest::newRow("healthy and degraded give degraded")
        << Probes{probe("a", "claude", "healthy"), probe("b", "claude", "degraded")} << Clients{}
        << QStringList{"claude=degraded/2"};
    QTest::newRow("equal severity: the first wins")
        << Probes{probe("a", "claude", "installed"), probe("b", "claude", "unavailable")}
        << Clients{} << QStringList{"claude=installed/2"};
    // The unknown status comes first in the list and still loses, so this result cannot come from
    // the order of the probes.
    QTest::newRow("an unknown status is below healthy")
        << Probes{probe("a", "claude", "starting"), probe("b", "claude", "healthy")} << Clients{}
        << QStringList{"claude=healthy/2"};
    // The input has kimi first and the result has gemini first: groups follow the table of types
    // and not the order of the lists. With no probes, the status comes from the installed flag.
    QTest::newRow("installed client only, in table order")
        << Probes{} << Clients{client("kimi", true), client("gemini", false)}
        << QStringList{"gemini=not_installed/0", "kimi=installed/0"};
    // " Gemini" is trimmed and matched in any case, so both entries are the same type and the
    // second one's installed flag counts.
    QTest::newRow("a later installed client of a type replaces the earlier")
        << Probes{} << Clients{client("gemini", false), client(" Gemini", true)}
        << QStringList{"gemini=installed/0"};
    // The client alone would give not_installed. One probe of the type is enough for the probe's
    // status to be used instead.
    QTest::newRow("probes decide over the installed client")
        << Probes{probe("a", "codex", "error")} << Clients{client("codex", false)}
        << QStringList{"codex=error/1"};
  }
  void groupsByClientType() {
    QFETCH(QList<ConnectorAgentProbe>, probes);
    QFETCH(QList<ConnectorInstalledClient>, installed);
    QFETCH(QStringList, groups);
    QCOMPARE(describe(groupAgentClients(probes, installed)), groups);
  }

  // A missing client is grey and asks to be installed; the chip counts deployed and probed.
  void statusColoursAndSubtitles() {
    const QList<AgentClientGroup> groups =
        groupAgentClients({probe("a", "claude", "degraded")}, {client("gemini", false)});
    // Checked before the indexing below: group 0 is claude with one probe, group 1 is gemini with
    // none.
    QCOMPARE(groups.size(), 2);
    QCOMPARE(agentStatusColor(groups[1].status), agentStatusColor(QStringLiteral("unavailable")));
    QCOMPARE(agentChipSubtitle(groups[1], 0), QStringLiteral("system_not_installed_click_install"));
    // The second argument is the number of deployed agents, and the probed number comes from the
    // group itself. Two deployed and one probe give "(2 1)".
    QCOMPARE(agentChipSubtitle(groups[0], 2), QStringLiteral("system_deployed_probe(2 1)"));
    QCOMPARE(agentChipSubtitle(groupAgentClients({}, {client("kimi", true)}).first(), 0),
             QStringLiteral("system_command_installed_agent_zero"));
    // Healthy and installed share a colour, as do not_installed and unavailable above, while
    // degraded and error must stay distinct.
    QVERIFY(agentStatusColor(QStringLiteral("healthy")) ==
            agentStatusColor(QStringLiteral("installed")));
    QVERIFY(agentStatusColor(QStringLiteral("degraded")) !=
            agentStatusColor(QStringLiteral("error")));
    // A status without a text of its own is shown as it came.
    QCOMPARE(agentStatusText(QStringLiteral("paused")), QStringLiteral("paused"));
  }

  // A connector agent belongs to a type by its own client type or by the name of a probe of it.
  void deployedAgentsAndTheDefaultName() {
    // The entries spell their keys in several ways and add spaces and capitals. "helper" names
    // codex as its own type and belongs to claude through its probe. "codex-9" has neither a type
    // nor a probe. "Sentry" has both for claude and is left out all the same.
    const QList<Json> list = agentList(Json::array({
        {{"name", "claude-1"}, {"clientType", "claude"}},
        {{"agent_name", " claude-2 "}, {"client-type", " CLAUDE"}},
        {{"name", "helper"}, {"client_type", "codex"}},
        {{"name", "codex-9"}},
        {{"name", "Sentry"}, {"clientType", "claude"}},
    }));
    const QList<ConnectorAgentProbe> probes{probe("helper", "claude", "healthy"),
                                            probe("sentry", "claude", "healthy")};
    QList<QString> names;
    for (const Json& a : deployedAgentsOfType(list, probes, QStringLiteral("claude")))
      names << agentMapName(a);
    // The order of the connector's list is kept, and " claude-2 " comes back trimmed.
    QCOMPARE(names, (QList<QString>{"claude-1", "claude-2", "helper"}));
    // Three deployed: the offer starts at 4.
    QCOMPARE(defaultAgentName(list, probes, QStringLiteral("claude"), 0),
             QStringLiteral("claude-4"));

    const QList<Json> two =
        agentList(Json::array({{{"name", "claude-1"}, {"clientType", "claude"}},
                               {{"name", "claude-2"}, {"clientType", "claude"}}}));
    // Two agents of the type are deployed, so the search starts at 3, and that name is free.
    QCOMPARE(defaultAgentName(two, {}, QStringLiteral("claude"), 0), QStringLiteral("claude-3"));
    QList<Json> taken = two;
    // The name claude-3 now belongs to an agent of another type. It does not raise the number
    // deployed, but the name is still taken, so the search moves from 3 to 4.
    taken << Json{{"name", "claude-3"}, {"clientType", "codex"}};
    QCOMPARE(defaultAgentName(taken, {}, QStringLiteral("claude"), 0), QStringLiteral("claude-4"));
    QCOMPARE(defaultAgentName({}, {}, QStringLiteral("qwen"), 0), QStringLiteral("qwen-1"));
    // Every name up to 999 taken: the time makes one.
    QList<Json> full;
    // These entries have a name and no type, so none counts as deployed and the search starts at
    // 1. It finds pi-1 to pi-999 taken and then puts the last argument behind the type name.
    for (int n = 1; n < 1000; ++n)
      full << Json{{"name", QStringLiteral("pi-%1").arg(n).toStdString()}};
    QCOMPARE(defaultAgentName(full, {}, QStringLiteral("pi"), 1735000000000),
             QStringLiteral("pi-1735000000000"));
  }

  void probeDetailLines_data() {
    // The rows hold JSON text, so each one also passes through fromJson and its key names.
    QTest::addColumn<QString>("probe"); // JSON of the probe row
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("nothing probed")
        << R"({"agent_name":"a","client_type":"claude"})" << QStringList{};
    // Fixes the order of the lines: the command line tool, its path, the process, the
    // conversation. The three process states are joined into a single line.
    QTest::newRow("cli with path, process, latency")
        << R"({"agent_name":"a","client_type":"claude","cli":{"command":"claude","path":"/bin/claude","version":"1.2","installed":true},"process":{"started":true,"alive":true,"busy":true},"conversation":{"attempted":true,"ok":true,"latency_ms":85}})"
        << QStringList{"system_cli_installed(claude 1.2)", "system_cli_path(/bin/claude)",
                       "system_process(system_process_started · system_status_running · "
                       "system_agent_busy)",
                       "system_conversation_ok_latency(85)"};
    // A missing tool gives one line and no path. A process that was not started has a text of its
    // own in place of the joined states.
    QTest::newRow("cli missing, process idle, conversation failed")
        << R"({"agent_name":"a","client_type":"claude","cli":{"command":"claude","installed":false},"process":{"started":false,"alive":false,"busy":false},"conversation":{"attempted":true,"ok":false}})"
        << QStringList{"system_cli_not_installed", "system_process_line_not_started",
                       "system_conversation_failed"};
    // An empty path adds no line, and "ok" means nothing as long as no conversation was attempted.
    QTest::newRow("no path, conversation not attempted, ok without latency")
        << R"({"agent_name":"a","client_type":"claude","cli":{"command":"claude","path":"","version":"2","installed":true},"conversation":{"attempted":false,"ok":true}})"
        << QStringList{"system_cli_installed(claude 2)"};
    QTest::newRow("ok without latency")
        << R"({"agent_name":"a","client_type":"claude","conversation":{"attempted":true,"ok":true}})"
        << QStringList{"system_conversation_ok"};
  }
  void probeDetailLines() {
    QFETCH(QString, probe);
    QFETCH(QStringList, lines);
    const auto read = ConnectorAgentProbe::fromJson(Json::parse(probe.toStdString()));
    // The message hands on the parser's own error, so a malformed row explains itself. The result
    // is read only after this check.
    QVERIFY2(read.ok(), qPrintable(read.error));
    // The namespace must be written out: inside this class the plain name finds the test method,
    // which hides the function.
    QCOMPARE(connector::probeDetailLines(*read), lines);
  }

  void deployedAgentLines_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("line");
    // With no adapter type the separator still comes first, so the expected line begins with a
    // space and a dot.
    QTest::newRow("no adapter type") << R"({"name":"a","alive":true})"
                                     << " · system_agent_ready";
    // Busy is shown in place of ready. The pool numbers may be a JSON number or text, as in 0 and
    // "2", and a pool with none ready still gets its part.
    QTest::newRow("busy with pool")
        << R"({"name":"a","adapterType":"cli","alive":true,"busy":true,"pool":{"ready":0,"total":"2"}})"
        << "cli · system_agent_busy · system_pool_ready(0/2)";
    // Only a JSON true counts as alive, so the text "true" reads as offline. A pool that is not an
    // object adds nothing to the line.
    QTest::newRow("text true is not alive, pool not a map")
        << R"({"name":"a","adapterType":"acp","alive":"true","pool":[1,2]})"
        << "acp · common_offline";
  }
  void deployedAgentLines() {
    QFETCH(QString, agent);
    QFETCH(QString, line);
    QCOMPARE(deployedAgentLine(Json::parse(agent.toStdString())), line);
  }

  // The dialog lists each deployed agent with its probe, then the probes of no deployed agent.
  void clientTypeDialogContent() {
    const AgentClientType& claude = *agentClientTypeById(QStringLiteral("claude"));
    const QList<Json> list = agentList(
        Json::array({{{"name", "claude-1"}, {"clientType", "claude"}, {"alive", true}},
                     {{"name", "claude-2"}, {"clientType", "claude"}, {"alive", false}}}));
    // Of the three probes one carries the name of a deployed agent. The one without a name and
    // "orphan" match none, so both must end up among the extra probes.
    ClientTypeContent content =
        clientTypeContent(list,
                          {probe("claude-2", "claude", "error"), probe("", "claude", "healthy"),
                           probe("orphan", "claude", "degraded")},
                          {client("claude", true)}, claude);
    QCOMPARE(content.deployed.size(), 2);
    // A deployed agent without a matching probe is still listed, with no probe attached, so code
    // using the entry has to check for it.
    QVERIFY(!content.deployed[0].probe);
    QCOMPARE(content.deployed[1].probe->status, QStringLiteral("error"));
    // With a null probe the agent's own alive flag decides the dot: healthy colour when true,
    // error colour when false.
    QCOMPARE(deployedAgentDotColor(content.deployed[0].agent, nullptr),
             agentStatusColor(QStringLiteral("healthy")));
    QCOMPARE(deployedAgentDotColor(content.deployed[1].agent, nullptr),
             agentStatusColor(QStringLiteral("error")));
    QCOMPARE(content.extraProbes.size(), 2);
    // The client is installed and there are rows to show, so neither an install offer nor an empty
    // text is due.
    QVERIFY(!content.offersInstall);
    QVERIFY(content.emptyText.isEmpty());

    // With nothing deployed and no probes, the text depends on the client: unknown here, known but
    // not installed next, and installed last. Only the middle case is checked for the install
    // offer.
    QCOMPARE(clientTypeContent({}, {}, {}, claude).emptyText,
             QStringLiteral("system_no_deployed_agents(Claude)"));
    content = clientTypeContent({}, {}, {client("claude", false)}, claude);
    QCOMPARE(content.emptyText, QStringLiteral("system_label_not_installed_hint(Claude)"));
    QVERIFY(content.offersInstall);
    QCOMPARE(clientTypeContent({}, {}, {client("claude", true)}, claude).emptyText,
             QStringLiteral("system_installed_no_deployed(Claude)"));
  }

  // The second digit is where the font gets smaller: 9 is still drawn at 9 points and 10 at 8.
  void stripBadge_data() {
    QTest::addColumn<int>("probes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("points");
    QTest::newRow("1") << 1 << "1" << 9;
    QTest::newRow("9") << 9 << "9" << 9;
    QTest::newRow("10") << 10 << "10" << 8;
  }
  void stripBadge() {
    QFETCH(int, probes);
    QFETCH(QString, text);
    QFETCH(int, points);
    QCOMPARE(stripBadgeText(probes), text);
    QCOMPARE(stripBadgePointSize(probes), points);
  }

  void relayProviderAndDefaultWsUrl() {
    // The id doubles as the failure message, so a failing run names the type. The two lists
    // together fix the answer for fourteen types.
    for (const char* id :
         {"claude", "codex", "qwen", "opencode", "codewhale", "reasonix", "pi", "hermes"})
      QVERIFY2(usesRelayProvider(QString::fromLatin1(id)), id);
    for (const char* id : {"gemini", "kimi", "copilot", "openclaw", "kiro", "agy"})
      QVERIFY2(!usesRelayProvider(QString::fromLatin1(id)), id);
    // Only the host is kept from the address given. The port, path and query are dropped, and the
    // fixed path takes their place.
    QCOMPARE(defaultAgentApiWsUrl(QStringLiteral("wss://chat.yorb.example:8443/ws?x=1")),
             QStringLiteral("wss://chat.yorb.example/v1/agent-api/ws"));
    // A plain ws scheme also becomes wss, and the port is dropped for a numeric host as well. An
    // empty address gives an empty result, not one without a host.
    QCOMPARE(defaultAgentApiWsUrl(QStringLiteral("ws://127.0.0.1:27180/v1/ws")),
             QStringLiteral("wss://127.0.0.1/v1/agent-api/ws"));
    QCOMPARE(defaultAgentApiWsUrl(QString()), QString());
  }
};

YORB_TEST(AgentClientGroupsTest)
#include "AgentClientGroupsTest.moc"
