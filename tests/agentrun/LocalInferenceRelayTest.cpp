// The local inference relay: hints, the start with its retries and acknowledgements, the context
// sent to the model, the chunks and the finish frame, the reply in the open chat, and the reset.
// The chat socket is scripted on a fake clock; the model server listens on loopback.
#include "FakeModelServer.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "agentrun/LocalInferenceRelay.h"
#include "im/messages/StreamingTextStore.h"

#include <QtTest/QtTest>

// Runs the relay from outside: a hint starts a run, the scripted socket delivers acknowledgements,
// a model server streams text, and the tests read back the written frames, the chat rows and the
// log. Two kinds of time are at work. Start repeats and chunk flushes follow the fake clock and
// come at exact milliseconds through advance(), while loopback traffic needs the real event loop
// and is awaited with the QTRY macros. A test therefore first waits for text or a request to
// arrive and then moves the clock. The metatype declared here lets data rows carry Json columns.
Q_DECLARE_METATYPE(nlohmann::json)

using namespace yorb::test;
using yorb::agentrun::LocalInferenceRelay;
using yorb::im::StreamingTextStore;

namespace {

// A complete hint, which tests then break by erasing or replacing keys. Its trigger, agent and
// session are the defaults of ack(), so a plain ack("r1") answers the start that this hint causes.
Json hint(const QString& endpoint, const std::string& session = "s_local") {
  return Json{{"session_id", session},
              {"endpoint", endpoint.toStdString()},
              {"model_name", "m-local"},
              {"agent_id", "a_local"},
              {"trigger_msg_id", "u1"},
              {"context_messages", Json::array({{{"content", "hi"}, {"sender_type", 1}}})}};
}

// The acknowledgement of a start. An empty session, agent or trigger leaves its key out of the
// payload, whereas msg_id is written even when empty; the loose-acknowledgement rows depend on
// both.
Json ack(const std::string& msgId, const std::string& session = "s_local",
         const std::string& agent = "a_local", const std::string& trigger = "u1", int code = 200) {
  Json payload{{"code", code}, {"msg", code == 200 ? "ok" : "refused"}, {"msg_id", msgId}};
  if (!session.empty()) payload["session_id"] = session;
  if (!agent.empty()) payload["agent_id"] = agent;
  if (!trigger.empty()) payload["trigger_msg_id"] = trigger;
  return Json{{"cmd", "relay_local_stream_start_ack"}, {"seq", 5}, {"payload", payload}};
}

} // namespace

class LocalInferenceRelayTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // Owns the service, its scripted sockets and the clock of one test. im() and relay() dereference
  // it, so they may be used only between init() and cleanup().
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  LocalInferenceRelay& relay() { return *im().part<LocalInferenceRelay>(); }
  // Every frame of the command the service wrote, over every socket.
  std::vector<Json> sent(const std::string& cmd) {
    // The result spans all connections of the test, so counts and indexes go on after a reconnect:
    // a chunk sent on a second socket is found at [1], not at [0] again.
    std::vector<Json> out;
    for (const auto& record : h_->records)
      for (const Json& f : record->sent(cmd))
        out.push_back(f["payload"]);
    return out;
  }
  // Settles the main lane before returning, so callers can assert straight after it. A failing
  // QVERIFY marks the test as failed but leaves only this helper; the calling test runs on.
  void sendAck(const Json& payload) {
    const Json frame{{"cmd", "send_ack"}, {"seq", 3}, {"payload", payload}};
    h_->channel().deliver(frame);
    QVERIFY(h_->settleMainLane());
  }
  // Like sendAck(), but for a whole frame whose command the caller has chosen.
  void deliver(const Json& frame) {
    h_->channel().deliver(frame);
    QVERIFY(h_->settleMainLane());
  }
  // A hint through the send_ack step, then the acknowledgement of its start.
  void startRelay(const Json& h, const std::string& msgId = "r1") {
    // The acknowledgement must wait for the start frame, because one that finds no pending start
    // is logged and dropped. The wait counts start frames of the whole test, so this helper suits
    // a single call per test.
    sendAck(Json{{"client_msg_id", "c1"}, {"msg_id", "u1"}, {"local_inference", h}});
    QTRY_COMPARE_WITH_TIMEOUT(sent("relay_local_stream_start").size(), std::size_t(1), 5000);
    deliver(ack(msgId));
  }
  // Looks in the open chat's list alone, so nullopt also comes back for a reply whose session is
  // not open. The result is a copy, which keeps its values when the row changes later.
  std::optional<yorb::im::MessageModel> shown(const QString& id) {
    const qsizetype row = im().openMessages().indexOfMsgId(id);
    if (row < 0) return std::nullopt;
    return im().openMessages().at(row);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
    // The text store's scheduler is static. Pointing it at this harness's clock puts the store on
    // the same fake time as the relay.
    StreamingTextStore::setScheduler(h_->clock);
    QVERIFY(h_->connectAndAuthenticate());
  }
  void cleanup() {
    // The harness goes first, while the store still has its scheduler; clearing the static one
    // afterwards keeps this test's clock from reaching the next test.
    h_.reset();
    StreamingTextStore::setScheduler(nullptr);
  }

  // An empty drop leaves the hint whole. These rows end at the start frame and are never
  // acknowledged, so no model has to listen on the endpoints.
  void aHintIsCheckedBeforeAnythingIsSent_data() {
    QTest::addColumn<QString>("drop"); // the key left out
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("complete") << ""
                              << "http://127.0.0.1:9" << true << "u1";
    // With no trigger in the hint, the id passed to startLocalInference() takes its place. It is
    // passed as " ack-9 " and expected as "ack-9", so it is trimmed on the way.
    QTest::newRow("no trigger: the acknowledged id") << "trigger_msg_id"
                                                     << "http://localhost:9" << true << "ack-9";
    QTest::newRow("no model") << "model_name"
                              << "http://127.0.0.1:9" << false << "";
    QTest::newRow("no agent") << "agent_id"
                              << "http://127.0.0.1:9" << false << "";
    QTest::newRow("no session") << "session_id"
                                << "http://127.0.0.1:9" << false << "";
    // Another machine on the local network does not count as local: the host has to be loopback.
    QTest::newRow("another host") << ""
                                  << "http://192.168.1.20:9" << false << "";
    QTest::newRow("not http") << ""
                              << "ftp://127.0.0.1:9" << false << "";
  }
  void aHintIsCheckedBeforeAnythingIsSent() {
    QFETCH(QString, drop);
    QFETCH(QString, endpoint);
    QFETCH(bool, accepted);
    QFETCH(QString, trigger);
    Json h = hint(endpoint);
    if (!drop.isEmpty()) h.erase(drop.toStdString());
    LogCapture log;
    im().startLocalInference(h, QStringLiteral(" ack-9 "));
    // For a refused hint the expected count is 0, which holds at once, so this wait proves little
    // there. The empty session list and the single log line below carry those rows.
    QTRY_COMPARE_WITH_TIMEOUT(sent("relay_local_stream_start").size(),
                              std::size_t(accepted ? 1 : 0), 5000);
    QCOMPARE(relay().localInferenceSessions().size(), accepted ? 1 : 0);
    if (accepted) {
      // The whole payload is compared, so an extra key in the start frame fails the test just as a
      // missing one does.
      QCOMPARE(sent("relay_local_stream_start")[0],
               (Json{{"session_id", "s_local"},
                     {"agent_id", "a_local"},
                     {"trigger_msg_id", trigger.toStdString()}}));
    } else {
      QCOMPARE(log.count(QStringLiteral("local_inference: invalid hint ")), 1);
    }
  }

  // Only a payload with both ids and a hint object starts a relay; a second hint of a session in
  // flight starts nothing.
  void theSendAckStepStartsOneRunPerSession() {
    LogCapture log;
    const Json h = hint(QStringLiteral("http://127.0.0.1:9"));
    // The first payload lacks client_msg_id and the second has a string where the hint object
    // belongs. Each is wrong in one respect, so each condition is tested by itself.
    sendAck(Json{{"msg_id", "u1"}, {"local_inference", h}});
    sendAck(Json{{"client_msg_id", "c1"}, {"msg_id", "u1"}, {"local_inference", "text"}});
    QCOMPARE(relay().localInferenceSessions().size(), 0);
    sendAck(Json{{"client_msg_id", "c1"}, {"msg_id", "u1"}, {"local_inference", h}});
    QTRY_COMPARE_WITH_TIMEOUT(sent("relay_local_stream_start").size(), std::size_t(1), 5000);
    QVERIFY(im().hasLocalInferenceRun(QStringLiteral("s_local")));
    // Client id, message id and so the acknowledged message differ here, but the session is the
    // same. The session alone decides whether a run is in flight.
    sendAck(Json{{"client_msg_id", "c2"}, {"msg_id", "u2"}, {"local_inference", h}});
    QCOMPARE(log.count(QStringLiteral("local_inference: already in flight for session=s_local")),
             1);
    QCOMPARE(sent("relay_local_stream_start").size(), std::size_t(1));
  }

  // The start goes out at 0 and is repeated at 3000 and 6000 ms. The third wait ends at 9000 ms
  // with no fourth frame, and the run is dropped.
  void withoutAnAcknowledgementTheStartGivesUpAtNineSeconds() {
    LogCapture log;
    im().startLocalInference(hint(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("u1"));
    QTRY_COMPARE_WITH_TIMEOUT(sent("relay_local_stream_start").size(), std::size_t(1), 5000);
    // One millisecond short of the first repeat, to pin the interval from below; the next step of
    // 1 ms reaches it.
    h_->clock->advance(2999);
    QCOMPARE(sent("relay_local_stream_start").size(), std::size_t(1));
    h_->clock->advance(1);
    QCOMPARE(sent("relay_local_stream_start").size(), std::size_t(2));
    h_->clock->advance(3000);
    QCOMPARE(sent("relay_local_stream_start").size(), std::size_t(3));
    QVERIFY(im().hasLocalInferenceRun(QStringLiteral("s_local")));
    h_->clock->advance(3000);
    QCOMPARE(sent("relay_local_stream_start").size(), std::size_t(3));
    QVERIFY(!im().hasLocalInferenceRun(QStringLiteral("s_local")));
    QVERIFY(relay().pendingRelayStarts().isEmpty());
    QCOMPARE(log.count(QStringLiteral("local_inference start failed session=s_local agent=a_local "
                                      "trigger=u1 reason=relay_local_stream_start ack timeout")),
             1);
    // Time far past the limit shows that no repeat timer outlived the abandoned start.
    h_->clock->advance(30000);
    QCOMPARE(sent("relay_local_stream_start").size(), std::size_t(3));
  }

  void refusalsAndLooseAcknowledgements_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<int>("pendingAfter"); // starts still waiting
    // 1 means that the acknowledgement stopped the repeats; 3 means the start stayed pending and
    // was repeated at 3 and 6 s.
    QTest::addColumn<int>("startFrames");  // after 9 s more
    QTest::addColumn<QString>("logged");
    // Code 200 is not enough: without a message id there is no reply to write to, so the start
    // fails. The logged reason is the acknowledgement's own text, here "ok".
    QTest::newRow("accepted without a message id")
        << ack("", "s_local", "a_local", "u1") << 0 << 1
        << "local_inference start failed session=s_local agent=a_local trigger=u1 reason=ok";
    // Without its trigger a refusal is logged but ends no start. The start goes on as if
    // unanswered and gives up after its third wait.
    QTest::newRow("refused without a trigger: the start waits on")
        << ack("r1", "s_local", "a_local", "", 500) << 1 << 3
        << "relay_local_stream_start_ack failed: session=s_local agent=a_local trigger= code=500 "
           "msg=refused";
    QTest::newRow("refused with every id")
        << ack("r1", "s_local", "a_local", "u1", 500) << 0 << 1 << "reason=refused";
    // A missing agent is tolerated as long as session and trigger leave one candidate. The empty
    // last column means that the log is not checked.
    QTest::newRow("no agent: the one matching start is taken")
        << ack("r1", "s_local", "", "u1") << 0 << 1 << "";
    // A session that is present must match. It is not skipped in favour of the agent and trigger,
    // which would fit.
    QTest::newRow("matching nothing")
        << ack("r1", "s_other", "a_local", "u1") << 1 << 3
        << "relay_local_stream_start_ack: no pending request session=s_other";
  }
  void refusalsAndLooseAcknowledgements() {
    QFETCH(Json, answer);
    QFETCH(int, pendingAfter);
    QFETCH(int, startFrames);
    QFETCH(QString, logged);
    LogCapture log;
    FakeModelServer model;
    // The row without an agent goes on to the model, so a real server has to take that request.
    // Held open, it does not end the reply during the test.
    model.script.keepOpen = true;
    im().startLocalInference(hint(model.endpoint()), QStringLiteral("u1"));
    QTRY_COMPARE_WITH_TIMEOUT(sent("relay_local_stream_start").size(), std::size_t(1), 5000);
    deliver(answer);
    QCOMPARE(int(relay().pendingRelayStarts().size()), pendingAfter);
    if (!logged.isEmpty()) QCOMPARE(log.count(logged), 1);
    // Three waits of 3000 ms, so whatever was still pending has run out and the list is empty in
    // every row.
    h_->clock->advance(9000);
    QCOMPARE(int(sent("relay_local_stream_start").size()), startFrames);
    QVERIFY(relay().pendingRelayStarts().isEmpty());
  }

  void twoMatchingStartsTakeNone() {
    LogCapture log;
    Json other = hint(QStringLiteral("http://127.0.0.1:9"));
    other["agent_id"] = "a_second";
    im().startLocalInference(hint(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("u1"));
    im().startLocalInference(hint(QStringLiteral("http://127.0.0.1:9"), "s_two"),
                             QStringLiteral("u1"));
    QTRY_COMPARE_WITH_TIMEOUT(relay().pendingRelayStarts().size(), 2, 5000);
    // The session is left out, and agent a_local with trigger u1 fits both s_local and s_two.
    // Taking either would be a guess, so both stay pending and no message id is recorded.
    deliver(ack("r1", "", "a_local", "u1"));
    QCOMPARE(relay().pendingRelayStarts().size(), 2);
    QVERIFY(relay().relayMessageIds().isEmpty());
    QCOMPARE(log.count(QStringLiteral("relay_local_stream_start_ack: no pending request")), 1);
  }

  void theContextComesFromTheHintOrTheStore_data() {
    QTest::addColumn<Json>("context");
    QTest::addColumn<QString>("systemPrompt");
    QTest::addColumn<Json>("messages");
    // What the stored rows set up in the test end in: n2, n3 and n5. The empty n1 and the
    // streaming n4 are missing, and sender type 2 has become the assistant role.
    const Json stored = Json::array({{{"role", "user"}, {"content", "m2"}},
                                     {{"role", "assistant"}, {"content", "m3"}},
                                     {{"role", "user"}, {"content", "m5"}}});
    // Covers the cleaning of hint messages: content is trimmed, sender_type counts as 2 even when
    // it is the string "2", an entry that is no object is skipped, and a blank one is dropped. The
    // prompt goes first as a system message.
    QTest::newRow("from the hint") << Json::array({{{"content", " a "}, {"sender_type", "2"}},
                                                   "skip",
                                                   {{"content", "b"}, {"sender_type", 1}},
                                                   {{"content", "  "}}})
                                   << "be brief"
                                   << Json::array({{{"role", "system"}, {"content", "be brief"}},
                                                   {{"role", "assistant"}, {"content", "a"}},
                                                   {{"role", "user"}, {"content", "b"}}});
    // A system prompt is enough to keep the store out of it, even when no hint message survives
    // the cleaning.
    QTest::newRow("blank ones and a prompt: the prompt alone")
        << Json::array({{{"content", " "}}}) << "be brief"
        << Json::array({{{"role", "system"}, {"content", "be brief"}}});
    QTest::newRow("blank ones, no prompt: the store")
        << Json::array({{{"content", " "}}}) << "" << stored;
    QTest::newRow("none: the store") << Json() << "" << stored;
  }
  void theContextComesFromTheHintOrTheStore() {
    QFETCH(Json, context);
    QFETCH(QString, systemPrompt);
    QFETCH(Json, messages);
    // 32 rows: the two oldest fall out of the newest 30; a placeholder and an empty one are left
    // out.
    std::vector<Json> rows;
    // The 27 old rows and the five below make 32. The newest 30 lose two old ones, and dropping n1
    // and n4 leaves 25 + 3 = 28. With the filter before the limit, 27 + 3 = 30 rows would be sent,
    // so the count also pins that order.
    for (int i = 0; i < 27; ++i)
      rows.push_back(message("old" + std::to_string(100 + i), "s_local", kT0 + i, "x"));
    rows.push_back(message("n1", "s_local", kT0 + 100, ""));
    rows.push_back(message("n2", "s_local", kT0 + 101, "m2"));
    Json reply = message("n3", "s_local", kT0 + 102, "m3");
    reply["sender_type"] = 2;
    rows.push_back(reply);
    // Message type 4 marks a reply that is still streaming; its text is unfinished and must not
    // reach the model.
    rows.push_back(message("n4", "s_local", kT0 + 103, "streaming", 4));
    rows.push_back(message("n5", "s_local", kT0 + 104, "m5"));
    QVERIFY(storeMessages(rows));
    FakeModelServer model;
    Json h = hint(model.endpoint());
    // hint() brings its own context message, so it is erased first. A null context column then
    // really means a hint without the key.
    h.erase("context_messages");
    if (!context.is_null()) h["context_messages"] = context;
    if (!systemPrompt.isEmpty()) h["system_prompt"] = systemPrompt.toStdString();
    startRelay(h);
    QTRY_COMPARE_WITH_TIMEOUT(model.requests.size(), std::size_t(1), 5000);
    Json got = model.requests.front().body["messages"];
    // True for the two rows that expect the store: no context at all, or the single blank entry
    // without a prompt. The old rows are cut off so that the rest can be compared with the
    // expected tail.
    if (context.is_null() || (systemPrompt.isEmpty() && context.size() == 1)) {
      // The 30 newest without the empty one and the placeholder: 25 old ones, then the rest.
      QCOMPARE(got.size(), std::size_t(28));
      got.erase(got.begin(), got.begin() + 25);
    }
    QCOMPARE(got, messages);
    QCOMPARE(model.requests.front().body["model"], Json("m-local"));
  }

  // The reply grows in the open chat, goes out in chunks of at most one per 50 ms numbered
  // without gaps (a refused chunk goes again with what came since), and ends with the finish.
  void theReplyIsShownAndRelayedInNumberedChunks() {
    // Set before the start, because a reply gets a row in the message list only if its session is
    // the open one.
    im().state().messages.currentSessionId = QStringLiteral("s_local");
    FakeModelServer model;
    model.script.keepOpen = true;
    startRelay(hint(model.endpoint()));
    QTRY_COMPARE_WITH_TIMEOUT(model.requests.size(), std::size_t(1), 5000);
    QCOMPARE(relay().relayMessageIds().value(QStringLiteral("s_local")), QStringLiteral("r1"));

    // Two deltas arrive before any flush and are joined: one chunk "Hello" with number 1, not two
    // chunks.
    model.write(FakeModelServer::deltaLine(QStringLiteral("Hel")) +
                FakeModelServer::deltaLine(QStringLiteral("lo")));
    QTRY_COMPARE_WITH_TIMEOUT(StreamingTextStore::textOf(QStringLiteral("r1")),
                              QStringLiteral("Hello"), 5000);
    const auto placeholder = shown(QStringLiteral("r1"));
    QVERIFY(placeholder);
    QCOMPARE(placeholder->msgType, 4);
    QCOMPARE(placeholder->senderId, QStringLiteral("a_local"));
    QCOMPARE(placeholder->quotedMessageId, QStringLiteral("u1"));
    // The text is already visible in the chat, but sending waits for the flush timer, and the fake
    // clock has not moved yet.
    QVERIFY(sent("relay_local_stream_chunk").empty());
    h_->clock->advance(LocalInferenceRelay::kChunkFlushMs);
    QCOMPARE(sent("relay_local_stream_chunk").size(), std::size_t(1));
    QCOMPARE(
        sent("relay_local_stream_chunk")[0],
        (Json{{"session_id", "s_local"}, {"msg_id", "r1"}, {"delta", "Hello"}, {"chunk_seq", 1}}));

    // A refused chunk: the socket breaks; the text waits for the next connection.
    h_->channel().record->failWrites = true;
    model.write(FakeModelServer::deltaLine(QStringLiteral(" wor")));
    QTRY_COMPARE_WITH_TIMEOUT(StreamingTextStore::textOf(QStringLiteral("r1")),
                              QStringLiteral("Hello wor"), 5000);
    // The flush is tried on the broken socket and fails. Number 2 is not used up by it, and " wor"
    // stays queued.
    h_->clock->advance(LocalInferenceRelay::kChunkFlushMs);
    QCOMPARE(sent("relay_local_stream_chunk").size(), std::size_t(1));
    QVERIFY(h_->connectAndAuthenticate());
    // Joins the queued " wor", so the next flush sends " world" as chunk 2. A number spent on the
    // failed try would show here as 3.
    model.write(FakeModelServer::deltaLine(QStringLiteral("ld")));
    QTRY_COMPARE_WITH_TIMEOUT(StreamingTextStore::textOf(QStringLiteral("r1")),
                              QStringLiteral("Hello world"), 5000);
    h_->clock->advance(LocalInferenceRelay::kChunkFlushMs);
    QCOMPARE(sent("relay_local_stream_chunk").size(), std::size_t(2));
    QCOMPARE(sent("relay_local_stream_chunk")[1]["delta"], Json(" world"));
    QCOMPARE(sent("relay_local_stream_chunk")[1]["chunk_seq"], Json(2));

    model.write(FakeModelServer::deltaLine(QStringLiteral("!")));
    // The clock is not advanced after "!", so the end of the stream itself sends the rest as chunk
    // 3, ahead of the finish frame.
    model.closeAll();
    QTRY_COMPARE_WITH_TIMEOUT(sent("relay_local_stream_finish").size(), std::size_t(1), 5000);
    QCOMPARE(sent("relay_local_stream_chunk").size(), std::size_t(3));
    QCOMPARE(sent("relay_local_stream_chunk")[2]["delta"], Json("!"));
    QCOMPARE(sent("relay_local_stream_chunk")[2]["chunk_seq"], Json(3));
    // The finish frame carries the full text, not the last delta.
    QCOMPARE(
        sent("relay_local_stream_finish")[0],
        (Json{{"session_id", "s_local"}, {"msg_id", "r1"}, {"final_content", "Hello world!"}}));
    // The same row id as the placeholder: its type goes from 4 to 1 and the text is now in the row
    // itself.
    const auto final = shown(QStringLiteral("r1"));
    QVERIFY(final);
    QCOMPARE(final->msgType, 1);
    QCOMPARE(final->content, QStringLiteral("Hello world!"));
    QCOMPARE(final->status, QStringLiteral("success"));
    QCOMPARE(final->senderType, 2);
    QCOMPARE(final->quotedMessageId, QStringLiteral("u1"));
    QVERIFY(!im().hasLocalInferenceRun(QStringLiteral("s_local")));
    // The session's last message is updated later than the reply row, so it is awaited rather than
    // compared at once.
    QTRY_VERIFY_WITH_TIMEOUT(im().findSession(QStringLiteral("s_local")) &&
                                 im().findSession(QStringLiteral("s_local"))->lastMessage ==
                                     QStringLiteral("Hello world!"),
                             5000);
  }

  void aModelErrorEndsTheReply_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("open chat") << true;
    QTest::newRow("chat not open") << false;
  }
  void aModelErrorEndsTheReply() {
    QFETCH(bool, open);
    if (open) im().state().messages.currentSessionId = QStringLiteral("s_local");
    FakeModelServer model;
    model.script.status = 500;
    model.script.reason = "Internal Server Error";
    model.script.pieces = {"{\"error\":{\"message\":\"no model\"}}"};
    LogCapture log;
    startRelay(hint(model.endpoint()));
    QTRY_COMPARE_WITH_TIMEOUT(sent("relay_local_stream_finish").size(), std::size_t(1), 5000);
    // The error text stays on this side: the finish frame is sent with empty content, while the
    // chat row and the session below show the message.
    QCOMPARE(sent("relay_local_stream_finish")[0]["final_content"], Json(""));
    QVERIFY(sent("relay_local_stream_chunk").empty());
    QCOMPARE(log.count(QStringLiteral("local_inference error session=s_local: no model")), 1);
    const auto reply = shown(QStringLiteral("r1"));
    // The row exists exactly when the chat is open; the finish frame, the log line and the last
    // message do not depend on it.
    QCOMPARE(reply.has_value(), open);
    if (open) {
      QCOMPARE(reply->content, QStringLiteral("[Local LLM Error] no model"));
      QCOMPARE(reply->status, QStringLiteral("error"));
    } else {
      QCOMPARE(im().openMessages().rowCount(), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(im().findSession(QStringLiteral("s_local")) &&
                                 im().findSession(QStringLiteral("s_local"))->lastMessage ==
                                     QStringLiteral("[Local LLM Error] no model"),
                             5000);
  }

  // A model without any text: no chunk, an empty finish, an empty successful reply.
  void anEmptyAnswerStillFinishes() {
    im().state().messages.currentSessionId = QStringLiteral("s_local");
    FakeModelServer model;
    model.script.pieces = {"data: [DONE]\n\n"};
    startRelay(hint(model.endpoint()));
    QTRY_COMPARE_WITH_TIMEOUT(sent("relay_local_stream_finish").size(), std::size_t(1), 5000);
    // On the wire this looks like the failed reply, with no chunk and an empty finish. The local
    // status, success instead of error, tells them apart.
    QVERIFY(sent("relay_local_stream_chunk").empty());
    QCOMPARE(sent("relay_local_stream_finish")[0]["final_content"], Json(""));
    const auto reply = shown(QStringLiteral("r1"));
    QVERIFY(reply);
    QCOMPARE(reply->content, QString());
    QCOMPARE(reply->status, QStringLiteral("success"));
  }

  // A second acknowledgement of a running relay moves the reply to the id it names.
  void aLaterAcknowledgementRetargetsTheRunningReply() {
    im().state().messages.currentSessionId = QStringLiteral("s_local");
    FakeModelServer model;
    model.script.keepOpen = true;
    startRelay(hint(model.endpoint()));
    QTRY_COMPARE_WITH_TIMEOUT(model.requests.size(), std::size_t(1), 5000);
    model.write(FakeModelServer::deltaLine(QStringLiteral("one ")));
    // The r1 row has to exist before the second acknowledgement, or there would be nothing to
    // move.
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("r1")).has_value(), 5000);
    // No start is pending any more, so this acknowledgement is matched to the running relay. The
    // row changes its id from r1 to r2 and is not duplicated.
    deliver(ack("r2"));
    QVERIFY(!shown(QStringLiteral("r1")));
    QVERIFY(shown(QStringLiteral("r2")));
    model.write(FakeModelServer::deltaLine(QStringLiteral("two")));
    model.closeAll();
    QTRY_COMPARE_WITH_TIMEOUT(sent("relay_local_stream_finish").size(), std::size_t(1), 5000);
    // The fake clock stood still, so "one " was not sent under r1. All text leaves at the end
    // under r2, and the row keeps what came before the move.
    QCOMPARE(sent("relay_local_stream_chunk").back()["msg_id"], Json("r2"));
    QCOMPARE(sent("relay_local_stream_finish")[0]["msg_id"], Json("r2"));
    QCOMPARE(shown(QStringLiteral("r2"))->content, QStringLiteral("one two"));
    QVERIFY(!shown(QStringLiteral("r1")));
  }

  // Signing out during a run stops it: nothing more is sent and nothing of it stays.
  void aResetStopsTheRun() {
    FakeModelServer model;
    model.script.keepOpen = true;
    startRelay(hint(model.endpoint()));
    QTRY_COMPARE_WITH_TIMEOUT(model.requests.size(), std::size_t(1), 5000);
    model.write(FakeModelServer::deltaLine(QStringLiteral("secret")));
    // The chat is not open here, yet the text store collects the reply, so the reset has real text
    // to throw away.
    QTRY_COMPARE_WITH_TIMEOUT(StreamingTextStore::textOf(QStringLiteral("r1")),
                              QStringLiteral("secret"), 5000);
    // A second run that is left without an acknowledgement, so the reset meets one run that is
    // streaming and one that is still starting.
    im().startLocalInference(hint(model.endpoint(), "s_waiting"), QStringLiteral("u1"));
    QTRY_COMPARE_WITH_TIMEOUT(relay().pendingRelayStarts().size(), 1, 5000);
    im().resetRuntimeState();
    QVERIFY(!im().hasLocalInferenceRun(QStringLiteral("s_local")));
    QVERIFY(relay().pendingRelayStarts().isEmpty());
    QVERIFY(relay().localInferenceSessions().isEmpty());
    // Connected again, so that a leftover frame could go out. Without this the empty lists below
    // might only mean a closed socket.
    QVERIFY(h_->connectAndAuthenticate());
    model.write(FakeModelServer::deltaLine(QStringLiteral(" more")));
    model.closeAll();
    // Real time lets the loopback data arrive, then fake time passes both the flush interval and
    // the 9 s start limit.
    QTest::qWait(100);
    h_->clock->advance(10000);
    QVERIFY(sent("relay_local_stream_chunk").empty());
    QVERIFY(sent("relay_local_stream_finish").empty());
    // One start for each of the two runs. A repeat of the waiting one would make it three.
    QCOMPARE(sent("relay_local_stream_start").size(), std::size_t(2));
  }
};

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file, not in a
// header.
YORB_TEST(LocalInferenceRelayTest)
#include "LocalInferenceRelayTest.moc"
