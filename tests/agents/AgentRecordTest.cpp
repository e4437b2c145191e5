/*
 * Checks how an agent record is read from JSON and which values are derived from it. Some fields
 * fail the whole record when their type is wrong, others are converted or fall back to a default,
 * and the table of fields fixes which does which. Each row parses a small object and compares
 * either one field, turned into text, or the start of the error. Lists, the file server address,
 * ownership and voice capability follow. The tests need no service and share no state.
 */
#include "TestRegistry.h"

#include "records/Agent.h"

#include <QtTest/QtTest>

using yorb::agents::Agent;
using Json = nlohmann::json;

namespace {

// Malformed text makes the parser throw instead of returning an error, so the rows must hold valid
// JSON even where the record is meant to fail.
Json j(const QByteArray& text) {
  return Json::parse(text.toStdString());
}

// The field a table row looks at, as text.
QString fieldText(const Agent& a, const QString& name) {
  const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  if (name == u"id") return a.id;
  if (name == u"agentName") return a.agentName;
  if (name == u"providerType") return QString::number(a.providerType);
  if (name == u"voiceMaxCallSeconds") return QString::number(a.voiceMaxCallSeconds);
  if (name == u"online") return flag(a.online);
  if (name == u"isMain") return flag(a.isMain);
  if (name == u"voiceAllowVisitor") return flag(a.voiceAllowVisitor);
  if (name == u"avatarUrl") return a.profile.avatarUrl;
  // Host name and port are joined so one row can check both: "box|8080", or "|0" when neither was
  // read.
  if (name == u"host") return a.hostname + u'|' + QString::number(a.fileServerPort);
  if (name == u"mediaCapability") return a.mediaCapability;
  if (name == u"welcome") {
    QStringList parts;
    for (auto it = a.voiceWelcomeI18n.constBegin(); it != a.voiceWelcomeI18n.constEnd(); ++it)
      parts << it.key() + u'=' + it.value();
    // Sorted so that the text does not depend on the order in which the map yields its keys.
    parts.sort();
    return parts.join(u',');
  }
  // A misspelled field name in a row gives this text and fails the comparison, rather than passing
  // as an empty value.
  return QStringLiteral("<unknown field>");
}

} // namespace

class AgentRecordTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void minimalObjectTakesDefaults() {
    const auto parsed = Agent::fromJson(j("{\"id\":\"  a1 \",\"agent_name\":\"  Ann  \"}"));
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    Agent expected;
    expected.id = QStringLiteral("a1");
    // The id is trimmed, but the name keeps its outer spaces.
    expected.agentName = QStringLiteral("  Ann  ");
    QCOMPARE(*parsed, expected);
    // The comparison above takes its defaults from the same type and would pass if they changed.
    // These lines pin the actual values.
    QCOMPARE(parsed->providerType, 1);
    QCOMPARE(parsed->status, 1);
    QCOMPARE(parsed->mediaCapability, QStringLiteral("text"));
  }

  // A row either reads `field` as `expected`, or (expected starting with "!") fails with an error
  // naming the rest of `expected`.
  void fields_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("provider type as text fails")
        << QByteArray("{\"provider_type\":\"3\"}") << "providerType"
        << "!Agent.provider_type expects integer number, got string";
    // A number written with a decimal point is not an integer to the parser, even when its
    // fraction is zero. The call seconds below accept one and cut it: 90.7 gives 90.
    QTest::newRow("provider type as float fails")
        << QByteArray("{\"provider_type\":3.0}") << "providerType"
        << "!Agent.provider_type";
    QTest::newRow("name as number fails") << QByteArray("{\"agent_name\":7}") << "agentName"
                                          << "!Agent.agent_name expects text";
    // The record fails before any field is compared, so the field named here plays no part.
    QTest::newRow("updated_at as text fails") << QByteArray("{\"updated_at\":\"x\"}") << "id"
                                              << "!Agent.updated_at";
    QTest::newRow("updated_at null is absent")
        << QByteArray("{\"id\":\"a\",\"updated_at\":null}") << "id"
        << "a";
    // The error names the port directly under Agent, without the config and host_meta levels
    // around it.
    QTest::newRow("port as text fails")
        << QByteArray("{\"config\":{\"host_meta\":{\"file_server_port\":\"80\"}}}") << "host"
        << "!Agent.file_server_port expects number";
    QTest::newRow("id from a number") << QByteArray("{\"id\":12}") << "id"
                                      << "12";
    QTest::newRow("call seconds truncated")
        << QByteArray("{\"voice_max_call_seconds\":90.7}") << "voiceMaxCallSeconds"
        << "90";
    // Nothing but a JSON true switches a flag on. Text and numbers read as false and do not fail
    // the record.
    QTest::newRow("online text true") << QByteArray("{\"online\":\"true\"}") << "online"
                                      << "false";
    QTest::newRow("online number 1") << QByteArray("{\"online\":1}") << "online"
                                     << "false";
    QTest::newRow("online true") << QByteArray("{\"online\":true}") << "online"
                                 << "true";
    QTest::newRow("is_main 1") << QByteArray("{\"is_main\":1}") << "isMain"
                               << "false";
    QTest::newRow("visitor text") << QByteArray("{\"voice_allow_visitor\":\"true\"}")
                                  << "voiceAllowVisitor"
                                  << "false";
    // An address present in the profile wins even when empty. The outer one is used when the
    // profile has none or holds null, as the next rows show.
    QTest::newRow("empty profile url wins")
        << QByteArray("{\"profile\":{\"avatar_url\":\"\"},\"avatar_url\":\"https://x/top.png\"}")
        << "avatarUrl"
        << "";
    QTest::newRow("empty profile object")
        << QByteArray("{\"profile\":{},\"avatar_url\":\" https://x/top.png \"}") << "avatarUrl"
        << "https://x/top.png";
    QTest::newRow("null profile url")
        << QByteArray("{\"profile\":{\"avatar_url\":null},\"avatar_url\":\"t\"}") << "avatarUrl"
        << "t";
    QTest::newRow("profile url trimmed")
        << QByteArray("{\"profile\":{\"avatar_url\":\" p \"}}") << "avatarUrl"
        << "p";
    // Host name and port are read from host_meta alone. Directly under config they are ignored,
    // which leaves an empty name and port 0.
    QTest::newRow("hostname without host_meta")
        << QByteArray("{\"config\":{\"hostname\":\"box\",\"file_server_port\":80}}") << "host"
        << "|0";
    QTest::newRow("config not an object") << QByteArray("{\"config\":\"x\"}") << "host"
                                          << "|0";
    QTest::newRow("host_meta read")
        << QByteArray(
               "{\"config\":{\"host_meta\":{\"hostname\":\" box \",\"file_server_port\":8080.9}}}")
        << "host"
        << "box|8080";
    // Values that are not text are kept as text, so null becomes the word "null". For the media
    // capability null means absent and gives the default.
    QTest::newRow("welcome number and null")
        << QByteArray("{\"voice_welcome_i18n\":{\"en_US\":5,\"zh_CN\":null}}") << "welcome"
        << "en_US=5,zh_CN=null";
    QTest::newRow("welcome array") << QByteArray("{\"voice_welcome_i18n\":[\"a\"]}") << "welcome"
                                   << "";
    QTest::newRow("media capability number")
        << QByteArray("{\"media_capability\":2}") << "mediaCapability"
        << "2";
    QTest::newRow("media capability null")
        << QByteArray("{\"media_capability\":null}") << "mediaCapability"
        << "text";
  }
  void fields() {
    QFETCH(QByteArray, object);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const auto parsed = Agent::fromJson(j(object));
    if (expected.startsWith(u'!')) {
      QVERIFY(!parsed.ok());
      // Comparing the start is enough, so a row may give the full message or just the field's
      // path.
      QVERIFY2(parsed.error.startsWith(expected.mid(1)), qPrintable(parsed.error));
      // A failed parse holds no record, so the comparison below must not be reached.
      return;
    }
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(fieldText(*parsed, field), expected);
  }

  void listFailsOnOneBadElement() {
    QVERIFY(Agent::listFromJson(j("[{\"id\":\"a\"},{\"id\":\"b\"}]")).ok());
    // The string in second place is not skipped: it fails the whole list. A field of the wrong
    // type inside an element does the same.
    const auto bad = Agent::listFromJson(j("[{\"id\":\"a\"},\"b\"]"));
    QVERIFY(!bad.ok());
    QVERIFY2(bad.error.contains(u"got string"), qPrintable(bad.error));
    QVERIFY(!Agent::listFromJson(j("[{\"id\":\"a\"},{\"status\":\"1\"}]")).ok());
  }

  void derivedValues_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<qint64>("port");
    QTest::addColumn<qint64>("httpsPort");
    QTest::addColumn<QString>("base");
    // The LL suffix makes the values match the qint64 columns, as Qt Test refuses a value of
    // another type. Port 0 stands for no port, and the HTTPS port is preferred when both are set.
    QTest::newRow("https first") << "100.64.0.7" << 8080LL << 8443LL << "https://100.64.0.7:8443";
    QTest::newRow("plain http") << "100.64.0.7" << 8080LL << 0LL << "http://100.64.0.7:8080";
    QTest::newRow("no port") << "100.64.0.7" << 0LL << 0LL << "";
    QTest::newRow("no host") << "" << 8080LL << 8443LL << "";
    // An IPv6 address needs brackets, or its colons could not be told from the one before the
    // port.
    QTest::newRow("ipv6 host") << "fd7a:115c::1" << 0LL << 443LL << "https://[fd7a:115c::1]:443";
    // The space and the slash cannot be part of a host name, so the result is empty rather than a
    // broken address.
    QTest::newRow("not a host") << "a b/c" << 80LL << 0LL << "";
  }
  void derivedValues() {
    QFETCH(QString, ip);
    Agent a;
    a.tailnetIp = ip;
    QFETCH(qint64, port);
    QFETCH(qint64, httpsPort);
    a.fileServerPort = port;
    a.fileServerHttpsPort = httpsPort;
    QTEST(a.fileServerBaseUrl(), "base");
  }

  void ownershipAndVoice() {
    Agent a;
    a.ownerId = QStringLiteral("u1");
    // The given user id is trimmed before it is compared with the owner.
    QVERIFY(a.isOwnedBy(QStringLiteral(" u1 ")));
    QVERIFY(!a.isOwnedBy(QStringLiteral("u2")));
    a.ownerId.clear();
    QVERIFY(!a.isOwnedBy(QString())); // nobody signed in owns nothing
    // The default capability "text" does not allow voice, while "multimodal" does.
    QVERIFY(!a.isVoiceCapable());
    a.mediaCapability = QStringLiteral("multimodal");
    QVERIFY(a.isVoiceCapable());
  }
};

YORB_TEST(AgentRecordTest)
#include "AgentRecordTest.moc"
