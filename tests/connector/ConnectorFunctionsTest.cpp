#include "ConnectorTestSupport.h"
#include "TestRegistry.h"

#include "connector/local/ConnectorProbe.h"
#include "connector/local/NpmRegistryConfig.h"
#include "connector/local/SemVer.h"

#include <QtTest/QtTest>

using namespace yorb::connector;
using Json = nlohmann::json;

class ConnectorFunctionsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Runs once before the tests. The expected messages below are written as a key with its
  // arguments in angle brackets, so this has to be in force before they are compared.
  void initTestCase() { yorb::test::useConnectorKeyTexts(); }

  // The variable wins over the npmrc file, and a value that is not usable falls through to the
  // next source. An accepted address comes back with a trailing slash.
  void npmRegistryFromTheConfiguration_data() {
    QTest::addColumn<QString>("variable"); // npm_config_registry; empty: unset
    QTest::addColumn<QString>("npmrc");    // the user's npmrc; empty: none
    QTest::addColumn<QString>("expected");
    QTest::newRow("variable before npmrc") << "https://env.example/npm"
                                           << "registry=https://rc.example/"
                                           << "https://env.example/npm/";
    // The first line is a comment and the second sets a registry for one scope only, so neither
    // counts. Of the two plain entries the later one wins, after the blanks around its key and the
    // quotes around its value are dropped and a slash is added.
    QTest::newRow("npmrc: comments, scopes, last wins, quotes")
        << ""
        << "# registry=https://no.example/\n@corp:registry=https://corp.example/\n"
           "registry=https://first.example/\n registry = \"https://last.example/r\"\n"
        << "https://last.example/r/";
    QTest::newRow("variable not a URL") << "undefined"
                                        << "registry=https://rc.example/"
                                        << "https://rc.example/";
    // An ftp address is not accepted, and with no other source left the result is empty.
    QTest::newRow("nothing usable") << ""
                                    << "registry=ftp://rc.example/"
                                    << "";
    QTest::newRow("no configuration") << ""
                                      << ""
                                      << "";
  }
  void npmRegistryFromTheConfiguration() {
    QFETCH(QString, variable);
    QFETCH(QString, npmrc);
    QFETCH(QString, expected);
    QTemporaryDir home;
    // Starts out empty rather than as a copy of the system environment, so npm settings of the
    // machine running the test cannot change the result.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    if (!variable.isEmpty()) environment.insert(QStringLiteral("npm_config_registry"), variable);
    if (!npmrc.isEmpty()) {
      // The file object ends with this block, which flushes and closes it before the function
      // under test reads the npmrc. Rows without npmrc text leave the file out altogether.
      QFile file(home.filePath(QStringLiteral(".npmrc")));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(npmrc.toUtf8());
    }
    QCOMPARE(configuredNpmRegistry(environment), expected);
  }

  // The parser looks for a version anywhere in the text and takes the first that fits. The
  // canonical form drops a leading v but keeps the pre-release and build parts.
  void semanticVersionInText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical"); // empty: none
    QTest::newRow("plain") << "3.2.1"
                           << "3.2.1";
    QTest::newRow("inside words") << "connector 3.2.1 (ready)"
                                  << "3.2.1";
    QTest::newRow("v, pre-release and build") << "v3.16.2-beta.1+build.5"
                                              << "3.16.2-beta.1+build.5";
    QTest::newRow("two numbers") << "3.2"
                                 << "";
    QTest::newRow("first of two") << "from 1.2.3 to 4.5.6"
                                  << "1.2.3";
    // The x after 12.3 rules out a third number there, so the search goes on and finds 4.5.6.
    QTest::newRow("a later run of digits") << "12.3x 4.5.6"
                                           << "4.5.6";
    QTest::newRow("dash with nothing after it is left out") << "3.16.2- rc"
                                                            << "3.16.2";
    // Unlike the lone dash above, this one does start a pre-release. The empty identifier between
    // the two dots then rejects the version as a whole, instead of cutting it down to 1.2.3.
    QTest::newRow("empty pre-release identifier") << "1.2.3-beta..1"
                                                  << "";
    QTest::newRow("empty build identifier") << "1.2.3+."
                                            << "";
    // Twenty nines are about 1e20, above the unsigned 64-bit limit of about 1.8e19. The result is
    // no version, not a wrapped number.
    QTest::newRow("beyond 64 bits") << "99999999999999999999.0.0"
                                    << "";
    QTest::newRow("surrounding blanks") << "  v1.0.0\n"
                                        << "1.0.0";
    QTest::newRow("nothing") << ""
                             << "";
  }
  void semanticVersionInText() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    const auto parsed = parseSemanticVersion(text);
    QCOMPARE(parsed ? parsed->text : QString(), canonical);
  }

  // Each row holds two versions in strictly rising order, following semantic versioning
  // precedence.
  void precedence_data() {
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("higher");
    QTest::newRow("patch") << "1.0.0"
                           << "1.0.1";
    // As text "1.10.0" would sort before "1.9.0"; compared as numbers, 10 is above 9.
    QTest::newRow("numbers, not text") << "1.9.0"
                                       << "1.10.0";
    QTest::newRow("pre-release below release") << "1.0.0-rc.1"
                                               << "1.0.0";
    QTest::newRow("numeric identifiers") << "1.0.0-beta.2"
                                         << "1.0.0-beta.11";
    QTest::newRow("number below word") << "1.0.0-1"
                                       << "1.0.0-alpha";
    // When all shared identifiers are equal, the version with more of them is higher.
    QTest::newRow("longer list") << "1.0.0-alpha"
                                 << "1.0.0-alpha.1";
    // Comparison is case-sensitive: B is 66 and a is 97, so Beta comes first although
    // alphabetically it would follow alpha.
    QTest::newRow("ASCII order") << "1.0.0-Beta"
                                 << "1.0.0-alpha";
    QTest::newRow("the version gate") << "3.15.9"
                                      << "3.16.0";
  }
  void precedence() {
    QFETCH(QString, lower);
    QFETCH(QString, higher);
    const auto a = SemVer::parse(lower), b = SemVer::parse(higher);
    // Both must have parsed before they are dereferenced below.
    QVERIFY(a && b);
    QVERIFY(*a < *b);
    QVERIFY(*b > *a);
  }

  // Two versions can compare equal while their texts differ, so equality must not be taken to mean
  // the same build.
  void buildIdentifiersTakeNoPart() {
    QVERIFY(*SemVer::parse("1.0.0+a") == *SemVer::parse("1.0.0+b"));
  }

  // The delay starts at 10 seconds and doubles with each further failure up to a cap of 300. Five
  // failures give 10 * 16 = 160; six would give 320 and are capped. Zero is treated like one, and
  // the row for 100 shows that a long run of failures does not overflow the doubling.
  void restartBackoff_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("seconds");
    for (const auto& [n, s] : std::vector<std::pair<int, int>>{
             {0, 10}, {1, 10}, {2, 20}, {3, 40}, {4, 80}, {5, 160}, {6, 300}, {9, 300}, {100, 300}})
      QTest::addRow("%d", n) << n << s;
  }
  void restartBackoff() {
    QFETCH(int, failures);
    QFETCH(int, seconds);
    QCOMPARE(ConnectorController::restartBackoff(failures).count(), seconds);
  }

  // The body may be a plain string, or an object whose error is either a string or an object. In
  // an error object the message wins over the code, and a code alone is turned into text. Other
  // shapes give no text.
  void responseErrorText_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text"); // "<none>": none
    QTest::newRow("no body") << QByteArray("null") << "<none>";
    QTest::newRow("text body") << QByteArray("\"disk full\"") << "disk full";
    QTest::newRow("error text") << QByteArray(R"({"error":"busy"})") << "busy";
    QTest::newRow("error message") << QByteArray(R"({"error":{"message":"m","code":1}})") << "m";
    QTest::newRow("error code only") << QByteArray(R"({"error":{"code":42}})") << "42";
    QTest::newRow("error object, nothing known") << QByteArray(R"({"error":{}})") << "<none>";
    QTest::newRow("no error member") << QByteArray(R"({"ok":false})") << "<none>";
    QTest::newRow("array") << QByteArray("[1]") << "<none>";
  }
  void responseErrorText() {
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    // The parser throws on malformed JSON, so each row needs a valid document; a missing body is
    // written as null.
    const auto found = ConnectorController::responseErrorText(Json::parse(body.toStdString()));
    QCOMPARE(found.value_or(QStringLiteral("<none>")), text);
  }

  // Known causes are matched in a fixed order and without regard to case. Only when none matches
  // does the last line of the output become the message.
  void classifyInstallError_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("text");
    const QString longLine(150, u'x');
    // This output names both a permission error and a network timeout; the permission error
    // decides.
    QTest::newRow("permission first") << "npm ERR! code EACCES\nnetwork timeout"
                                      << "<system_permission_denied npm i>";
    QTest::newRow("timeout in any case") << "ETIMEDOUT\nTimeOut while fetching"
                                         << "<system_network_failed>";
    QTest::newRow("404") << "npm ERR! 404 'yorb-connecter' is not in this registry"
                         << "<system_package_not_found>";
    QTest::newRow("disk") << "ENOSPC: no space left"
                          << "<system_disk_full>";
    // Trailing blank lines are skipped, so the last line with text is used.
    QTest::newRow("last line") << "step 1\nfailed hard\n\n  "
                               << "failed hard";
    // A line of 150 characters is cut to its first 100 plus three dots, 103 in all.
    QTest::newRow("long last line") << "a\n" + longLine << QString(100, u'x') + "...";
    QTest::newRow("no output") << ""
                               << "<system_operation_failed npm i>";
  }
  void classifyInstallError() {
    QFETCH(QString, output);
    QFETCH(QString, text);
    // The command is passed in because the permission message and the general failure message
    // quote it.
    QCOMPARE(ConnectorController::classifyInstallError(output, QStringLiteral("npm i")), text);
  }

  // Errors name the path to the bad value, the expected type and the type found. A fault inside a
  // list entry is prefixed with the entry's position, as in "probe.agents[0]: ", so the message
  // leads to the exact row. Absent members are no error.
  void probeReply_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error"); // empty: parses
    QTest::newRow("all absent") << QByteArray("{}") << "";
    QTest::newRow("total as text")
        << QByteArray(R"({"total":"3"})") << "probe.total expects integer, got string";
    QTest::newRow("float total") << QByteArray(R"({"total":1.5})")
                                 << "probe.total expects integer, got float";
    QTest::newRow("agents not an array")
        << QByteArray(R"({"agents":{}})") << "probe.agents expects array, got object";
    QTest::newRow("row not an object")
        << QByteArray(R"({"agents":[3]})") << "probe.agents[0] expects object, got integer";
    QTest::newRow("number where text is expected")
        << QByteArray(R"({"agents":[{"agent_name":7}]})")
        << "probe.agents[0]: probe row.agent_name expects string, got integer";
    QTest::newRow("cli not an object")
        << QByteArray(R"({"agents":[{"cli":"claude"}]})")
        << "probe.agents[0]: probe row.cli expects object, got string";
    QTest::newRow("inside cli") << QByteArray(R"({"agents":[{"cli":{"installed":"yes"}}]})")
                                << "probe.agents[0]: probe row.cli.installed expects boolean, "
                                   "got string";
    // The type of this member is checked even though the parsed row does not keep its value.
    QTest::newRow("unkept member checked")
        << QByteArray(R"({"agents":[{"duration_ms":"5"}]})")
        << "probe.agents[0]: probe row.duration_ms expects integer, got string";
    QTest::newRow("client path checked")
        << QByteArray(R"({"installed_clients":[{"path":1}]})")
        << "probe.installed_clients[0]: installed client.path expects string, got integer";
    QTest::newRow("not an object") << QByteArray("[]") << "probe reply expects object, got array";
  }
  void probeReply() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    const auto parsed = ConnectorProbeReply::fromJson(Json::parse(reply.toStdString()));
    // Success and an empty error text must go together, so both are compared.
    QCOMPARE(parsed.ok(), error.isEmpty());
    QCOMPARE(parsed.error, error);
  }

  // Shows what a valid but sparse reply turns into: absent members take defaults, and a client's
  // type is accepted under either of two spellings.
  void probeRowDefaults() {
    const auto parsed = ConnectorProbeReply::fromJson(Json::parse(R"({
      "agents": [{"agent_name": "a", "client_type": "codex", "cli": {"command": "codex"},
                  "conversation": {"attempted": true, "latency_ms": 80}, "process": null}],
      "installed_clients": [{"clientType": "gemini", "installed": true},
                            {"client_type": "claude", "clientType": "other"}]})"));
    // Checked first because the lines below reach into the parsed value, and the parser's message
    // is shown if it failed.
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(parsed->rows.size(), 1);
    const ConnectorAgentProbe& row = parsed->rows[0];
    QCOMPARE(row.status, QStringLiteral("unavailable"));
    // Only the command was given, so the remaining members must be empty or false.
    QCOMPARE(row.cli, std::optional(ConnectorCliProbe{"codex", {}, {}, false}));
    QCOMPARE(row.conversation, std::optional(ConnectorConversationProbe{true, false, 80}));
    // An explicit null is treated like an absent member.
    QVERIFY(!row.process);
    QCOMPARE(parsed->installedClients[0].clientType, QStringLiteral("gemini"));
    QVERIFY(parsed->installedClients[0].installed);
    // When both spellings are present, client_type wins over clientType.
    QCOMPARE(parsed->installedClients[1].clientType, QStringLiteral("claude"));
  }
};

YORB_TEST(ConnectorFunctionsTest)
#include "ConnectorFunctionsTest.moc"
