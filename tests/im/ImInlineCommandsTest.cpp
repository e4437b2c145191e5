// The dispatcher's own handlers: the session's AI delegate, the answer to a bind request and the
// friend-sync pages.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "contacts/FriendService.h"
#include "im/connection/ImDelegateStates.h"
#include "im/connection/ImRequestCompleter.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::ImDelegateEntry;
using yorb::im::ImDelegateStates;
using yorb::im::ImRequestCompleter;

// Frames go in as text, and the state they leave is compared as soon as the call returns. The
// delegate tests work on one map from session to entry, which an acknowledgement changes for a
// single session and a list replaces as a whole. A bind answer instead completes the request
// waiting under its seq. The friend-sync test is the one that signs in, because a page may have to
// send the request for the next one.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

void receive(ImHarness& h, const Json& frame) {
  // Needs no connection, so the delegate and bind tests can do without a sign-in.
  h.im->onInboundFrame(QString::fromStdString(frame.dump()));
}

// The comparison of entries rests on this list of fields: one added to the struct goes unchecked
// until it is added here. As JSON, a mismatch also prints readable values.
Json delegateEntryJson(const ImDelegateEntry& e) {
  return Json{{"agent_id", e.agentId.toStdString()},
              {"active", e.active},
              {"max_consecutive_replies", e.maxConsecutiveReplies},
              {"channel_unavailable", e.channelUnavailable},
              {"last_error_code", e.lastErrorCode.toStdString()}};
}

// The default of 10 is the limit that the handlers give an entry when neither the frame nor a
// stored entry supplies one.
ImDelegateEntry delegate(const char* agentId, qint64 limit = 10) {
  return ImDelegateEntry{QString::fromLatin1(agentId), true, limit, false, QString()};
}

Json delegatesJson(const ImDelegateStates& states) {
  Json out = Json::object();
  for (auto it = states.cbegin(); it != states.cend(); ++it)
    out[it.key().toStdString()] = delegateEntryJson(*it);
  return out;
}

} // namespace

class ImInlineCommandsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { yorb::core::Preferences::resetForTesting(); }

  void delegateAck_data() {
    QTest::addColumn<qint64>("stored"); // the session's stored limit; 0: no entry
    QTest::addColumn<Json>("payload");
    QTest::addColumn<Json>("entry"); // null: none
    // The blanks around a1 let each row that keeps an entry also check the trimming of the agent
    // id.
    const Json base = {{"session_id", "s1"}, {"agent_id", " a1 "}, {"active", true}};
    auto with = [&base](const char* key, Json value) {
      Json p = base;
      p[key] = std::move(value);
      return p;
    };
    // The two error fields are expected cleared in each row, even where the stored entry had them
    // set.
    auto entry = [](qint64 limit) {
      return Json{{"agent_id", "a1"},
                  {"active", true},
                  {"max_consecutive_replies", limit},
                  {"channel_unavailable", false},
                  {"last_error_code", ""}};
    };
    // The limit is taken from the frame if positive, else from the stored entry, else it is 10.
    // With 4 stored, " 7 " gives 7, while 0 or no value gives 4.
    QTest::newRow("no limit, none stored") << qint64(0) << base << entry(10);
    QTest::newRow("no limit, one stored") << qint64(4) << base << entry(4);
    QTest::newRow("limit as text")
        << qint64(4) << with("max_consecutive_replies", " 7 ") << entry(7);
    QTest::newRow("limit 0 takes the stored one")
        << qint64(4) << with("max_consecutive_replies", 0) << entry(4);
    QTest::newRow("not active removes it") << qint64(4) << with("active", false) << Json();
    // The text "true" counts as not active and therefore removes the stored entry instead of
    // leaving it alone.
    QTest::newRow("active only as the boolean") << qint64(4) << with("active", "true") << Json();
  }

  void delegateAck() {
    QFETCH(qint64, stored);
    QFETCH(Json, payload);
    QFETCH(Json, entry);
    ImHarness h;
    ImDelegateStates states;
    // A second session that the frame does not name; it must come through unchanged in each row.
    states.insert(QStringLiteral("other"), delegate("a9"));
    // A stored entry that the agent-run area marked: a new acknowledgement clears the mark.
    if (stored > 0)
      states.insert(QStringLiteral("s1"), ImDelegateEntry{QStringLiteral("a0"), true, stored, true,
                                                          QStringLiteral("E_CHANNEL")});
    h.im->state().delegateStates = states;
    receive(h, Json{{"cmd", "delegate_ack"}, {"payload", payload}});
    Json expected = delegatesJson({{QStringLiteral("other"), delegate("a9")}});
    if (!entry.is_null()) expected["s1"] = entry;
    QCOMPARE(delegatesJson(h.im->delegateStates()), expected);
  }

  void delegateListReplacesEveryEntry() {
    ImHarness h;
    h.im->state().delegateStates = ImDelegateStates{{QStringLiteral("s1"), delegate("a1", 4)},
                                                    {QStringLiteral("s2"), delegate("a2")}};
    // Of the five elements only s1 and s5 qualify: s3 has an empty agent id, s4 has none, and the
    // text is no object. One bad element does not spoil the rest of the list.
    const Json delegates =
        Json::array({{{"session_id", "s1"}, {"agent_id", "a1"}},
                     {{"session_id", "s3"}, {"agent_id", ""}},
                     {{"session_id", "s4"}, {"max_consecutive_replies", 3}},
                     "not a delegate",
                     {{"session_id", "s5"}, {"agent_id", " a5 "}, {"max_consecutive_replies", 6}}});
    receive(h, Json{{"cmd", "delegate_list_resp"}, {"payload", {{"delegates", delegates}}}});
    // The stored limit of s1 is gone with the old entries.
    QCOMPARE(delegatesJson(h.im->delegateStates()),
             delegatesJson({{QStringLiteral("s1"), delegate("a1")},
                            {QStringLiteral("s5"), delegate("a5", 6)}}));

    // An empty list is a valid answer that clears the map, not a frame to ignore.
    receive(h, Json{{"cmd", "delegate_list_resp"}, {"payload", {{"delegates", Json::array()}}}});
    QVERIFY(h.im->delegateStates().isEmpty());
  }

  void sessionBindAnswer_data() {
    QTest::addColumn<Json>("reply");
    QTest::addColumn<QString>("outcome");
    auto reply = [](Json seq, Json payload) {
      Json f{{"cmd", "agent_session_bind_resp"}, {"seq", std::move(seq)}};
      // A null payload leaves the field out of the frame, which is the "no payload" row.
      if (!payload.is_null()) f["payload"] = std::move(payload);
      return f;
    };
    // The trimmed code goes in front of the message, so " E1 " and "x" become "E1: x".
    QTest::newRow("error with code")
        << reply(17, {{"error", "x"}, {"code", " E1 "}}) << "fail:E1: x";
    QTest::newRow("error without code") << reply(17, {{"error", "x"}}) << "fail:x";
    // Only a non-empty error makes a failure; here the request succeeds and gets the payload
    // whole, the empty error included.
    QTest::newRow("empty error") << reply(17, {{"error", ""}, {"binding_id", "b"}})
                                 << R"(ok:{"binding_id":"b","error":""})";
    QTest::newRow("no payload") << reply(17, nullptr) << "ok:{}";
    QTest::newRow("payload not a map") << reply(17, "x") << "fail:会话绑定失败：响应格式无效";
    QTest::newRow("seq as text") << reply("17", Json::object()) << "pending";
    // 17.0 is written as "17.0" and read back as a float. Only an integer seq finds its request,
    // so this one goes on waiting, as with the text "17".
    QTest::newRow("float seq") << reply(17.0, Json::object()) << "pending";
    QTest::newRow("another seq") << reply(18, Json::object()) << "pending";
  }

  void sessionBindAnswer() {
    QFETCH(Json, reply);
    QFETCH(QString, outcome);
    ImHarness h;
    ImRequestCompleter<Json> bind;
    // The stored copy and `bind` share one completion, so the result can be read here after the
    // handler has finished the request.
    h.im->pendingRequests().sessionBind.insert(17, bind);
    receive(h, reply);
    QString got = QStringLiteral("pending");
    if (const auto& result = bind.result())
      got = result->ok() ? QStringLiteral("ok:") + QString::fromStdString(result->value().dump())
                         : QStringLiteral("fail:") + result->error().message;
    QCOMPARE(got, outcome);
    // A completed request leaves the table; one that was not matched must stay for its real
    // answer.
    QCOMPARE(h.im->pendingRequests().sessionBind.contains(17), outcome == QLatin1String("pending"));
  }

  void friendSyncPage_data() {
    QTest::addColumn<bool>("friendService");
    QTest::addColumn<bool>("hasMore");
    QTest::addColumn<qint64>("cursor");
    // The events of the page go further than its end mark; only the friend service takes them.
    QTest::newRow("more, with the friend service") << true << true << qint64(90);
    QTest::newRow("more, without the friend service") << false << true << qint64(80);
    QTest::newRow("last page") << false << false << qint64(80);
  }

  void friendSyncPage() {
    QFETCH(bool, friendService);
    QFETCH(bool, hasMore);
    QFETCH(qint64, cursor);
    ImHarness h;
    // Registered before the sign-in, so that it is in place when the page arrives.
    if (friendService) h.registry.put(new yorb::contacts::FriendService);
    QVERIFY(h.connectAndAuthenticate());
    // The post-auth steps asked for the first page.
    QTRY_COMPARE_WITH_TIMEOUT(h.record().sent("friend_sync").size(), size_t(1), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!h.record().sent("pull_sync").empty(), 10000);
    QCOMPARE(h.record().sent("friend_sync")[0]["payload"], Json({{"last_event_seq", "0"}}));

    // The trailing 7 is no event and must not stop the page from being processed.
    const Json events = Json::array({{{"event", "friend_added"}, {"event_seq", 90}}, 7});
    h.channel().deliver(
        Json{{"cmd", "friend_sync_resp"},
             {"payload", {{"has_more", hasMore}, {"max_event_seq", "80"}, {"events", events}}}});
    const auto prefs = h.im->preferences();
    QCOMPARE(prefs->getInt(QStringLiteral("friend_event_seq_1001")), std::optional(cursor));
    const auto asked = h.record().sent("friend_sync");
    // A page with more to come triggers exactly one further request, which starts from the cursor
    // just stored; the last page triggers none.
    QCOMPARE(asked.size(), size_t(hasMore ? 2 : 1));
    if (hasMore)
      QCOMPARE(asked.back()["payload"],
               Json({{"last_event_seq", QString::number(cursor).toStdString()}}));
    // Still true after a page with more, because the second request has no answer yet.
    QCOMPARE(h.im->state().friendSyncInFlight, hasMore);
  }
};

YORB_TEST(ImInlineCommandsTest)
#include "ImInlineCommandsTest.moc"
