// The four skill requests over the chat socket: their frames, the matching of their replies by
// sequence number, refused sends, and the 15 s and 20 s waits on a fake clock.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "connector/skills/AgentSkillRequests.h"
#include "im/ImService.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::agentrun::AgentToolbarSnapshot;
using yorb::core::Outcome;
using yorb::core::Task;
namespace connector = yorb::connector;

// Sends the skill requests through an ImHarness and checks the frame that goes out and the result
// that comes back. start() turns a kind name into a running request and hides its typed task
// behind a text function, so one test body can serve all four kinds. To answer a request, a test
// reads the sequence number from the recorded frame and delivers a reply that carries it; to let
// it time out, it moves the harness clock. The results are compared as the text describe() makes
// of them. The metatype lets Json be a test data column.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// The order matters: a pending task has no result to read, and a failed outcome no value. The
// branches on T are chosen at compile time, as a void outcome has no value to print and a snapshot
// is shown by two of its fields. A Json value comes out compact, such as ok:{"ok":true}, and the
// data rows spell it that way.
template <class T> QString describe(const Task<Outcome<T>>& task) {
  if (!task.isFinished()) return QStringLiteral("pending");
  const Outcome<T>& outcome = *task.result();
  if (!outcome.ok()) return QStringLiteral("fail:") + outcome.error().message;
  if constexpr (std::is_void_v<T>) {
    return QStringLiteral("ok");
  } else if constexpr (std::is_same_v<T, AgentToolbarSnapshot>) {
    return QStringLiteral("ok:agent=%1 skills=%2")
        .arg(outcome.value().agentId)
        .arg(outcome.value().librarySkills.size());
  } else {
    return QStringLiteral("ok:") + QString::fromStdString(outcome.value().dump());
  }
}

const QString kAgent = QStringLiteral("a1");
const QString kSession = QStringLiteral("s1");

// Starts the request `kind` names; its result as text, read after the test's replies.
struct Started {
  // Holds a copy of the task, and a call gives the state at that moment, so a test can ask before
  // and after a reply. The function hides the task's type, which differs between the kinds: Json,
  // a snapshot or no value.
  std::function<QString()> describe;
};

// Any kind other than enable, disable and refresh falls through to the upload, so a mistyped kind
// in a data row would run an upload.
Started start(ImHarness& h, const QString& kind) {
  yorb::im::ImService* im = h.im.get();
  if (kind == u"enable") {
    auto task = connector::enableAgentSkill(im, kAgent, QStringLiteral("review"),
                                            QStringLiteral("project"), QString(), kSession);
    return {[task] { return describe(task); }};
  }
  if (kind == u"disable") {
    auto task = connector::disableAgentSkill(im, kAgent, QStringLiteral("review"),
                                             QStringLiteral("global"), kSession);
    return {[task] { return describe(task); }};
  }
  if (kind == u"refresh") {
    auto task = connector::refreshAgentSkills(im, kAgent, kSession);
    return {[task] { return describe(task); }};
  }
  auto task = connector::uploadAgentSkill(im, kAgent, QStringLiteral("review"), kSession);
  return {[task] { return describe(task); }};
}

// The reply's command is this text with _resp added. A caller that passes c_str() of the result
// has to use it within the same expression, since the string is a temporary.
std::string commandOf(const QString& kind) {
  return "agent_skill_" + kind.toStdString();
}

} // namespace

class AgentSkillRequestsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs before each data row too, so no row sees preferences left by an earlier one.
  void init() { yorb::core::Preferences::resetForTesting(); }

  void framesCarryTheirTexts() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    yorb::im::ImService* im = h.im.get();
    // The returned tasks are dropped: the frame goes out during the call, so it is in the record
    // without a reply or a wait.
    connector::enableAgentSkill(im, kAgent, QStringLiteral("review"), QStringLiteral("global"),
                                QStringLiteral("replace_with_link"), kSession);
    connector::enableAgentSkill(im, kAgent, QStringLiteral("review"), QStringLiteral("project"),
                                QString(), kSession);
    connector::disableAgentSkill(im, kAgent, QStringLiteral("review"), QStringLiteral("global"),
                                 kSession);
    connector::refreshAgentSkills(im, kAgent, kSession);
    connector::uploadAgentSkill(im, kAgent, QStringLiteral("review"), kSession);
    const auto enables = h.record().sent("agent_skill_enable");
    QCOMPARE(enables.size(), size_t(2));
    // Whole payloads are compared, so an extra key fails the test just as a missing one does. The
    // order of the keys does not matter.
    QCOMPARE(enables[0]["payload"], Json({{"agent_id", "a1"},
                                          {"session_id", "s1"},
                                          {"name", "review"},
                                          {"scope", "global"},
                                          {"force", "replace_with_link"}}));
    // No force value, no "force" key.
    QVERIFY(!enables[1]["payload"].contains("force"));
    QCOMPARE(
        h.record().sent("agent_skill_disable").at(0)["payload"],
        Json({{"agent_id", "a1"}, {"session_id", "s1"}, {"name", "review"}, {"scope", "global"}}));
    QCOMPARE(h.record().sent("agent_skill_refresh").at(0)["payload"],
             Json({{"agent_id", "a1"}, {"session_id", "s1"}}));
    QCOMPARE(h.record().sent("agent_skill_upload").at(0)["payload"],
             Json({{"agent_id", "a1"}, {"session_id", "s1"}, {"name", "review"}}));
  }

  void replies_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("seqForm"); // int, float (same value), fraction (+0.7)
    QTest::addColumn<Json>("payload");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("enable ok") << "enable"
                               << "int" << Json{{"ok", true}} << R"(ok:{"ok":true})";
    // A payload that is no object counts as an empty one, and the request still succeeds.
    QTest::newRow("enable payload not an object") << "enable"
                                                  << "int" << Json("x") << "ok:{}";
    // Sent as 4 and answered as 4.0, the numbers are equal in value, yet the reply is not matched
    // and the request goes on waiting.
    QTest::newRow("enable: a float seq is no integer") << "enable"
                                                       << "float" << Json::object() << "pending";
    QTest::newRow("disable host error") << "disable"
                                        << "int" << Json{{"error", "busy"}} << "fail:busy";
    // An empty error text does not make the reply a failure. The payload is handed on as it came,
    // error key included.
    QTest::newRow("disable blank error is none")
        << "disable"
        << "int" << Json{{"error", ""}} << R"(ok:{"error":""})";
    QTest::newRow("upload ok") << "upload"
                               << "int" << Json::object() << "ok";
    QTest::newRow("upload error") << "upload"
                                  << "int" << Json{{"error", "managed"}} << "fail:managed";
    // Refresh does take a float, unlike enable: 4.7 is cut to 4 and finds request 4. Rounding
    // would give 5 and leave the request pending.
    QTest::newRow("refresh: the fraction is dropped")
        << "refresh"
        << "fraction"
        << Json{{"snapshot", {{"agent_id", "a1"}, {"library_skills", {{{"name", "x"}}}}}}}
        << "ok:agent=a1 skills=1";
    // A missing snapshot reads as an empty one, with no agent and no skills. One of the wrong
    // shape fails the request, as in the next row.
    QTest::newRow("refresh without snapshot") << "refresh"
                                              << "int" << Json::object() << "ok:agent= skills=0";
    QTest::newRow("refresh with an unreadable snapshot")
        << "refresh"
        << "int" << Json{{"snapshot", {{"items", "nope"}}}}
        << "fail:toolbar field items must be a list, got string";
  }
  void replies() {
    QFETCH(QString, kind);
    QFETCH(QString, seqForm);
    QFETCH(Json, payload);
    QFETCH(QString, outcome);
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    const Started request = start(h, kind);
    // The sequence number is not returned by the request, so it is taken from the frame that was
    // sent.
    const qint64 seq = h.record().sent(commandOf(kind).c_str()).at(0)["seq"].get<qint64>();
    Json raw = seq;
    if (seqForm == u"float") raw = double(seq);
    if (seqForm == u"fraction") raw = double(seq) + 0.7;
    h.channel().deliver(
        Json{{"cmd", commandOf(kind) + "_resp"}, {"seq", raw}, {"payload", payload}});
    // Lets the main lane finish with the reply first. Otherwise the row that expects pending could
    // pass before its reply had been looked at.
    QVERIFY(h.settleMainLane());
    QCOMPARE(request.describe(), outcome);
  }

  void refusedSendsFailAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("enable") << "enable"
                            << "fail:发送启用请求失败";
    QTest::newRow("disable") << "disable"
                             << "fail:发送卸载请求失败";
    QTest::newRow("refresh") << "refresh"
                             << "fail:发送刷新请求失败";
    QTest::newRow("upload") << "upload"
                            << "fail:发送上传请求失败";
  }
  void refusedSendsFailAtOnce() {
    QFETCH(QString, kind);
    QFETCH(QString, outcome);
    ImHarness h;
    h.im->startConnection(QStringLiteral("ws://chat.test/ws"));
    h.channel().becomeReady(); // connected, not authenticated
    const Started request = start(h, kind);
    // The outcome is read right after the start, with no settling and no clock step, so the
    // refusal has to be known when the call returns.
    QCOMPARE(request.describe(), outcome);
    QVERIFY(h.record().sent(commandOf(kind).c_str()).empty());
    // Without the chat service the request fails the same way.
    QCOMPARE(describe(connector::uploadAgentSkill(nullptr, kAgent, kAgent, kSession)),
             QStringLiteral("fail:发送上传请求失败"));
  }

  void silentHostsTimeOut_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("enable") << "enable" << 15000 << "fail:启用请求超时";
    QTest::newRow("disable") << "disable" << 15000 << "fail:卸载请求超时";
    QTest::newRow("refresh") << "refresh" << 20000 << "fail:刷新请求超时";
    QTest::newRow("upload") << "upload" << 15000 << "fail:上传请求超时";
  }
  void silentHostsTimeOut() {
    QFETCH(QString, kind);
    QFETCH(int, waitMs);
    QFETCH(QString, outcome);
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    const Started request = start(h, kind);
    // Read before the timeout and kept in its original form, so the late reply below still carries
    // the number of this request.
    const Json seq = h.record().sent(commandOf(kind).c_str()).at(0)["seq"];
    // One millisecond short, 14999 for enable, the request must still wait. The next one reaches
    // 15000 and ends it, so a shorter wait and a longer one would both fail here.
    h.clock->advance(waitMs - 1);
    QCOMPARE(request.describe(), QStringLiteral("pending"));
    h.clock->advance(1);
    QCOMPARE(request.describe(), outcome);
    // The late reply finds nothing and changes nothing.
    h.channel().deliver(Json{{"cmd", commandOf(kind) + "_resp"},
                             {"seq", seq},
                             {"payload", {{"snapshot", {{"agent_id", "a1"}}}}}});
    // The late reply must have been processed before the second look, or the unchanged outcome
    // would prove nothing.
    QVERIFY(h.settleMainLane());
    QCOMPARE(request.describe(), outcome);
  }
};

YORB_TEST(AgentSkillRequestsTest)
#include "AgentSkillRequestsTest.moc"
