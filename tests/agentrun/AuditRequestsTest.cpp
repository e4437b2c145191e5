// The conversation audit requests over a scripted socket with a fake clock: their frames, the
// reply matched by seq, the 15 s time-out with a late reply dropped, refused sends and replies
// that are not objects.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "agentrun/AuditReportData.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::core::Outcome;

// Each test gets a fresh harness, so the pending table in state().requests.audit starts empty and
// its counts are exact. A test usually connects, starts a request, reads the seq back from the
// recorded frame, and then either delivers a reply with that seq or moves the fake clock. No real
// time passes towards the time-out.
class AuditRequestsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  Json lastSent(const std::string& cmd) {
    // With nothing sent the result is a null Json. Looking up "payload" in it gives null again, so
    // a missing frame shows up as a failed comparison.
    const auto sent = h_->record().sent(cmd);
    return sent.empty() ? Json() : sent.back();
  }
  void reply(const std::string& cmd, const Json& seq, const Json& payload) {
    h_->channel().deliver(Json{{"cmd", cmd}, {"seq", seq}, {"payload", payload}});
    // The main lane must run dry before this returns, because the callers check the request's
    // state on the very next line.
    QVERIFY(h_->settleMainLane());
  }
  void connect() {
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
  }

private Q_SLOTS:
  void init() { h_ = std::make_unique<ImHarness>(); }
  void cleanup() { h_.reset(); }

  void framesCarryOnlyTheFieldsGiven() {
    connect();
    // The empty first argument leaves no key in the payload. The string and number arguments
    // follow the alphabetical order of the payload keys, as the chunk call below shows in full:
    // agent_id, content_id, cursor, max_bytes, msg_id, revision, session_id.
    auto manifest = im().auditGetManifest("", "m1", "s1");
    QCOMPARE(lastSent("audit_get_manifest")["payload"],
             Json({{"session_id", "s1"}, {"msg_id", "m1"}}));
    // The limit of 50 is in the frame although no argument gives it, while the two empty strings
    // and the nullopt leave no key.
    auto spans = im().auditListSpans("", "", "m1", std::nullopt, "s1");
    QCOMPARE(lastSent("audit_list_spans")["payload"],
             Json({{"session_id", "s1"}, {"msg_id", "m1"}, {"limit", 50}}));
    auto chunk = im().auditGetContentChunk("a7", "c1", "k2", 32768, "m1", 3, "s1");
    const Json frame = lastSent("audit_get_content_chunk");
    QCOMPARE(frame["payload"], Json({{"session_id", "s1"},
                                     {"msg_id", "m1"},
                                     {"agent_id", "a7"},
                                     {"revision", 3},
                                     {"cursor", "k2"},
                                     {"content_id", "c1"},
                                     {"max_bytes", 32768}}));
    // Every request takes its own, increasing seq.
    QVERIFY(frame["seq"].get<qint64>() > lastSent("audit_list_spans")["seq"].get<qint64>());
    // None of the three has been answered, so all are pending side by side; a new request does not
    // displace an older one.
    QCOMPARE(im().state().requests.audit.size(), 3);
  }

  // A seq is matched as a number: 7.0 completes request 7, but the text "7" does not and leaves
  // the request pending.
  void replySeqs_data() {
    QTest::addColumn<bool>("asFloat");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<bool>("completes");
    QTest::newRow("integer") << false << false << true;
    QTest::newRow("float with a zero fraction") << true << false << true;
    QTest::newRow("numeric text") << false << true << false;
  }
  void replySeqs() {
    QFETCH(bool, asFloat);
    QFETCH(bool, asText);
    QFETCH(bool, completes);
    connect();
    auto request = im().auditGetManifest("", "m1", "s1");
    const qint64 seq = lastSent("audit_get_manifest")["seq"].get<qint64>();
    const Json wireSeq = asFloat  ? Json(double(seq))
                         : asText ? Json(std::to_string(seq))
                                  : Json(seq);
    reply("audit_get_manifest_resp", wireSeq, Json{{"result", {{"status", "ready"}}}});
    QCOMPARE(request.isFinished(), completes);
    // The result is read only in the rows that complete, since the request of the text row has
    // none yet.
    if (completes) QCOMPARE(request.result()->value()["result"]["status"], Json("ready"));
  }

  void aReplyAfterTheTimeOutIsDropped() {
    connect();
    auto request = im().auditListSpans("", "", "m1", 1, "s1");
    const Json seq = lastSent("audit_list_spans")["seq"];
    // The limit is exact: still pending at 14999 ms, ended by the one millisecond that makes
    // 15000.
    h_->clock->advance(14999);
    QVERIFY(!request.isFinished());
    h_->clock->advance(1);
    const auto out = awaitTask(request);
    QVERIFY(out && !out->ok());
    QVERIFY(out->timedOut());
    QCOMPARE(out->error().message, yorb::i18n::tr(u"chat_audit_detail_request_timeout"));
    QVERIFY(im().state().requests.audit.isEmpty());
    // The seq was kept from the sent frame, so this reply would have matched before the time-out.
    // It must neither fail nor put an entry back.
    reply("audit_list_spans_resp", seq, Json{{"result", {{"items", Json::array()}}}});
    QVERIFY(im().state().requests.audit.isEmpty());
  }

  void anEarlyReplyLeavesTheTimerNothingToDo() {
    connect();
    auto request = im().auditGetManifest("", "m1", "s1");
    // An empty object is still an object and therefore a good reply.
    reply("audit_get_manifest_resp", lastSent("audit_get_manifest")["seq"], Json::object());
    QVERIFY(request.isFinished() && request.result()->ok());
    // This reaches the moment at which the request would have timed out; the result it already
    // holds must stay.
    h_->clock->advance(15000);
    QVERIFY(request.result()->ok());
  }

  void aPayloadThatIsNoObjectGivesTheInternalError() {
    connect();
    auto request = im().auditGetManifest("", "m1", "s1");
    reply("audit_get_manifest_resp", lastSent("audit_get_manifest")["seq"], Json::array({1, 2}));
    const auto out = awaitTask(request);
    // The outcome is ok because a reply did arrive. The error sits in the value, so a caller has
    // to pass it through auditReplyError() as well as check ok().
    QVERIFY(out && out->ok());
    QCOMPARE(yorb::agentrun::auditReplyError(out->value()).value_or(QString()),
             QStringLiteral("AUDIT_INTERNAL: ") +
                 yorb::i18n::tr(u"chat_audit_detail_response_malformed"));
  }

  void withoutAConnectionNothingIsSentOrPending() {
    // There is no connect() before this call, so the send is refused, and the request ends with
    // that error without any clock step.
    auto request = im().auditGetManifest("", "m1", "s1");
    const auto out = awaitTask(request);
    QVERIFY(out && !out->ok());
    QCOMPARE(out->error().message, yorb::i18n::tr(u"chat_audit_detail_send_request_failed"));
    QVERIFY(im().state().requests.audit.isEmpty());
  }

  // The code alone decides whether there is an error: absent, blank or the text "null" means none,
  // even beside a message. Code and message are trimmed and joined with a colon, and a missing
  // message is replaced by a general text.
  void replyErrors_data() {
    QTest::addColumn<Json>("payload");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::newRow("no code") << Json{{"error_message", "x"}} << QString();
    QTest::newRow("code null text") << Json{{"error_code", "null"}} << QString();
    QTest::newRow("code blank") << Json{{"error_code", "  "}} << QString();
    QTest::newRow("code and message")
        << Json{{"error_code", " AUDIT_NOT_FOUND "}, {"error_message", " gone "}}
        << "AUDIT_NOT_FOUND: gone";
    QTest::newRow("code alone") << Json{{"error_code", "E1"}}
                                << "E1: " + yorb::i18n::tr(u"chat_audit_detail_request_failed");
  }
  void replyErrors() {
    QFETCH(Json, payload);
    QFETCH(QString, error);
    // value_or() folds "no error" into the empty string, which is what an empty error column
    // stands for.
    QCOMPARE(yorb::agentrun::auditReplyError(payload).value_or(QString()), error);
  }
};

// The Q_OBJECT class lives in a .cpp file, so the moc output has to be included after the complete
// class.
YORB_TEST(AuditRequestsTest)
#include "AuditRequestsTest.moc"
