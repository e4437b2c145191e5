// The stand-in's messages: send_msg with its ack and the pushes to the other members, the demo
// agent's streamed reply, the control routes that push into an inbox and script the agent, and
// pull_sync answering with the inbox in pages.
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QUrl>
#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevSeedAccount;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpPostJson;

namespace {

// The default seed with bob in "s_alice_bob" and alice talking to the agent "a_writer".
QByteArray messagingSeed() {
  // The seed is edited as JSON and handed on as text. Bob's session list is replaced outright,
  // while alice keeps her default sessions and gains "s_writer". A peer_type of 2 goes with the
  // agent peer, the same number the tests expect as sender_type in the agent's messages.
  json seed = json::parse(DevService::defaultSeed().toStdString());
  for (json& account : seed["accounts"]) {
    if (account.value("id", "") == DevService::bob().id.toStdString())
      account["sessions"] = json::array({{{"session_id", "s_alice_bob"}, {"type", "private"}}});
    if (account.value("id", "") == DevService::alice().id.toStdString())
      account["sessions"].push_back({{"session_id", "s_writer"},
                                     {"type", "private"},
                                     {"peer_id", "a_writer"},
                                     {"peer_type", 2}});
  }
  return QByteArray::fromStdString(seed.dump());
}

// Wraps a payload in the envelope that client frames share. The default seq suits tests that
// ignore it; those that check that an answer echoes the seq pass a distinct number of their own.
json frame(const char* cmd, json payload, qint64 seq = 7) {
  return json{{"cmd", cmd}, {"seq", seq}, {"payload", std::move(payload)}};
}

// The client message id is the caller's to choose, and it matters: sending the same id again is
// treated as a repeat of the first message, so each new message in a test needs a new one.
json sendMsg(const std::string& session, const std::string& clientId, const std::string& text) {
  return frame(
      "send_msg",
      {{"session_id", session}, {"client_msg_id", clientId}, {"msg_type", 1}, {"content", text}});
}

// The frames of a command the socket holds so far.
std::vector<json> framesOf(const FrameSocket& ws, const std::string& cmd) {
  // Reads the socket's collected frames without waiting, so call it after a waitFor() that
  // guarantees the wanted frames have arrived. The tests rely on frames staying in the list after
  // waitFor() has returned them. The is_object() check comes first because value() throws on other
  // JSON types.
  std::vector<json> out;
  for (const json& f : ws.frames)
    if (f.is_object() && f.value("cmd", "") == cmd) out.push_back(f);
  return out;
}

} // namespace

// Runs each test against a freshly seeded service, so inbox sequence numbers, scripts and stored
// messages never carry over from one test to the next. Tests act as clients through FrameSocket
// and steer the service through its /_control routes over HTTP.
class DevServiceMessagesTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  // Held by pointer so that init() can build it, cleanup() can end it and a test can replace it
  // midway to act out a relaunch.
  std::unique_ptr<DevService> svc_;

  // Logs in over HTTP on each call. A login without data or without a token yields an empty
  // string, which connectAs() takes as failure.
  std::string tokenOf(const DevSeedAccount& account) {
    const auto login = httpPostJson(nam_, svc_->apiUrl("/auth/login"),
                                    json{{"account", account.username.toStdString()},
                                         {"password", account.password.toStdString()}});
    return login.body.value("data", json::object()).value("access_token", "");
  }
  // Takes a socket through the whole sign-in: token by HTTP, open, auth frame, auth_ack. True only
  // if the ack came and its code is 0; an ack without a code counts as -1 and so as a failure. The
  // ack's payload is copied out even when the code refuses the sign-in.
  bool connectAs(const DevSeedAccount& account, FrameSocket& ws, json* ackPayload = nullptr) {
    const std::string token = tokenOf(account);
    if (token.empty() || !ws.open(svc_->wsUrl())) return false;
    ws.send(frame("auth", {{"token", token}, {"device_id", "d"}, {"platform", "macOS"}}, 1));
    const auto ack = ws.waitFor("auth_ack");
    if (ack && ackPayload) *ackPayload = (*ack)["payload"];
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }
  // Returns only the body and drops the HTTP status. Tests that expect a refusal call request()
  // themselves to see the 400.
  json control(const QString& path, const json& body) {
    return svc_->request("POST", path, body).body;
  }

private Q_SLOTS:
  // Qt Test calls this before every test function and again for each data row, so rows do not
  // share a service either.
  void init() {
    svc_ = std::make_unique<DevService>(messagingSeed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
  }
  void cleanup() { svc_.reset(); }

  void aSentMessageIsAcknowledgedOnceAndPushedToTheOtherMember() {
    FrameSocket alice, bob;
    QVERIFY(connectAs(DevService::alice(), alice));
    QVERIFY(connectAs(DevService::bob(), bob));
    alice.send(sendMsg("s_alice_bob", "c-1", "hello bob"));
    const auto ack = alice.waitFor("send_ack");
    QVERIFY(ack);
    const json& a = (*ack)["payload"];
    QCOMPARE(a["client_msg_id"], json("c-1"));
    // The sender's own message takes a place in her inbox too, the next after the seeded one.
    // Bob's inbox counts separately, which is why the same message is number 1 there.
    QCOMPARE(a["inbox_seq"], json(DevService::alice().latestInboxSeq + 1));
    const auto pushed = bob.waitFor("push_msg");
    QVERIFY(pushed);
    const json& p = (*pushed)["payload"];
    QCOMPARE(p["msg_id"], a["msg_id"]);
    QCOMPARE(p["content"], json("hello bob"));
    QCOMPARE(p["sender_id"], json(DevService::alice().id.toStdString()));
    QCOMPARE(p["inbox_seq"], json(1));
    QCOMPARE(p["session_type"], json(1));

    // The same client message id again: the same answer, nothing pushed again.
    alice.send(sendMsg("s_alice_bob", "c-1", "hello bob"));
    const auto again = alice.waitFor("send_ack");
    QVERIFY(again);
    // The whole payload is compared, so the repeat must also give the same msg_id and inbox_seq
    // instead of using up new ones.
    QCOMPARE((*again)["payload"], a);
    // The ping serves as a fence. Frames on one socket arrive in order, so a second push sent
    // before the pong would already be in bob's list, and the count below needs no fixed delay.
    bob.send(frame("ping", json::object()));
    QVERIFY(bob.waitFor("pong"));
    QCOMPARE(framesOf(bob, "push_msg").size(), std::size_t(1));
  }

  // Only the sender revokes its message; every member then gets push_revoke, and the message is
  // gone for a second revoke.
  void theSenderRevokesAndEveryMemberHearsIt() {
    FrameSocket alice, bob;
    QVERIFY(connectAs(DevService::alice(), alice));
    QVERIFY(connectAs(DevService::bob(), bob));
    alice.send(sendMsg("s_alice_bob", "c-r", "oops"));
    const auto ack = alice.waitFor("send_ack");
    QVERIFY(ack);
    const std::string id = (*ack)["payload"]["msg_id"];
    QVERIFY(bob.waitFor("push_msg"));
    const QString aliceToken = QString::fromStdString(tokenOf(DevService::alice()));
    const QString bobToken = QString::fromStdString(tokenOf(DevService::bob()));
    const auto revoke = [&](const QString& token, const std::string& session,
                            const std::string& msgId) {
      return httpPostJson(nam_, svc_->apiUrl("/messages/delete"),
                          json{{"session_id", session}, {"msg_id", msgId}}, token);
    };
    struct Refusal {
      QString token;
      std::string session, msgId;
      int status, code;
    };
    // In order: a member who is not the sender, a blank session, an empty message id, an unknown
    // message, a session that does not hold the message, and no token. They run before the
    // accepted revoke, while the message still exists, so the 404s come from the wrong ids and not
    // from a message already gone.
    const Refusal refusals[] = {
        {bobToken, "s_alice_bob", id, 403, 40003},   {aliceToken, " ", id, 400, 10003},
        {aliceToken, "s_alice_bob", "", 400, 10003}, {aliceToken, "s_alice_bob", "123", 404, 40004},
        {aliceToken, "s_elsewhere", id, 404, 40004}, {QString(), "s_alice_bob", id, 401, 10001}};
    for (const Refusal& r : refusals) {
      const auto reply = revoke(r.token, r.session, r.msgId);
      QCOMPARE(reply.status, r.status);
      QCOMPARE(reply.body.value("code", -1), r.code);
    }
    const auto accepted = revoke(aliceToken, "s_alice_bob", id);
    QCOMPARE(accepted.status, 200);
    QCOMPARE(accepted.body.value("code", -1), 0);
    // Alice's own socket is in the list because the sender is told of her revoke as well.
    for (FrameSocket* ws : {&alice, &bob}) {
      const auto pushed = ws->waitFor("push_revoke");
      QVERIFY(pushed);
      QCOMPARE((*pushed)["payload"]["msg_id"], json(id));
      QCOMPARE((*pushed)["payload"]["session_id"], json("s_alice_bob"));
      QVERIFY((*pushed)["payload"]["inbox_seq"].is_number_integer());
    }
    QCOMPARE(revoke(aliceToken, "s_alice_bob", id).status, 404);
    // Bob's missed inbox tells of the revoke too.
    bob.send(json{{"cmd", "pull_sync"}, {"payload", {{"last_inbox_seq", "0"}}}});
    const auto pulled = bob.waitFor("pull_sync_resp");
    QVERIFY(pulled);
    // The revoke is an inbox entry of its own after the message, so it is the last one pulled. It
    // still carries the original text alongside the is_revoked mark.
    const json& last = (*pulled)["payload"]["messages"].back();
    QCOMPARE(last["msg_id"], json(id));
    QCOMPARE(last["is_revoked"], json(true));
    QCOMPARE(last["content"], json("oops"));
  }

  void anUnusableSendIsRefused_data() {
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<int>("code");
    QTest::newRow("no session") << ""
                                << "c-2" << 40001;
    // A client id of a single space counts as missing.
    QTest::newRow("no client id") << "s_alice_bob"
                                  << " " << 40001;
    // The code differs from the rows above: the frame is well formed, but alice has no part in the
    // session.
    QTest::newRow("not a member") << "s_elsewhere"
                                  << "c-3" << 40003;
  }
  void anUnusableSendIsRefused() {
    QFETCH(QString, session);
    QFETCH(QString, clientId);
    QFETCH(int, code);
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    alice.send(sendMsg(session.toStdString(), clientId.toStdString(), "x"));
    const auto nack = alice.waitFor("send_nack");
    QVERIFY(nack);
    QCOMPARE((*nack)["payload"]["code"], json(code));
    // A refusal replaces the ack; a client must not see both for one message.
    QVERIFY(framesOf(alice, "send_ack").empty());
  }

  // Checks that the chunks and the closing frame agree: same message id, numbers without gaps, and
  // a final text equal to the joined chunks.
  void theAgentStreamsItsReplyInNumberedChunks() {
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    QCOMPARE(control("/_control/messages/agent_reply",
                     {{"text", "Twenty-six letters here!"}, {"chunk_chars", 10}, {"delay_ms", 5}})
                 .value("code", -1),
             0);
    alice.send(sendMsg("s_writer", "c-9", "write me something"));
    // Waiting for the end first means every chunk is already in the socket's list when it is read
    // below.
    const auto finish = alice.waitFor("stream_finish");
    QVERIFY(finish);
    const std::vector<json> chunks = framesOf(alice, "stream_chunk");
    // The text has 24 characters, so chunks of 10 give 10, 10 and 4.
    QCOMPARE(chunks.size(), std::size_t(3));
    std::string streamed;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      const json& c = chunks[i]["payload"];
      // Numbering starts at 1, not 0.
      QCOMPARE(c["chunk_seq"], json(i + 1));
      QCOMPARE(c["msg_id"], (*finish)["payload"]["msg_id"]);
      QCOMPARE(c["sender_type"], json(2));
      QCOMPARE(c["session_id"], json("s_writer"));
      streamed += c["delta_content"].get<std::string>();
    }
    QCOMPARE(streamed, std::string("Twenty-six letters here!"));
    const json& f = (*finish)["payload"];
    QCOMPARE(f["final_content"], json(streamed));
    QCOMPARE(f["sender_id"], json("a_writer"));
    QCOMPARE(f["sender_type"], json(2));

    // A scripted failure ends the next reply with stream_error.
    control("/_control/messages/agent_reply",
            {{"error_msg", "model unavailable"}, {"delay_ms", 5}});
    alice.send(sendMsg("s_writer", "c-10", "again"));
    const auto failed = alice.waitFor("stream_error");
    QVERIFY(failed);
    QCOMPARE((*failed)["payload"]["error_msg"], json("model unavailable"));
    // A person's session gets no reply.
    control("/_control/messages/agent_reply", json::object());
    alice.send(sendMsg("s_alice_bob", "c-11", "no agent here"));
    QVERIFY(alice.waitFor("send_ack"));
    // Absence can only be shown by waiting, so this spends 300 ms. The ack above proves that the
    // message itself was accepted.
    QVERIFY(!alice.waitFor("stream_chunk", 300));
  }

  // A client keeps its store while the stand-in is launched anew: a later launch gives out none
  // of the ids an earlier one gave, so a new reply never lands on a stored message.
  void aLaterLaunchGivesNoMessageIdAgain() {
    // Collects one id from each of three sources: the user's message, the agent's reply and a
    // control push. A failing QVERIFY returns from the lambda only, so the caller has to ask
    // currentTestFailed() before going on.
    const auto idsOfOneExchange = [this](std::vector<qint64>& ids) {
      FrameSocket alice;
      QVERIFY(connectAs(DevService::alice(), alice));
      control("/_control/messages/agent_reply", {{"text", "Noted."}, {"delay_ms", 5}});
      alice.send(sendMsg("s_writer", "c-1", "note this"));
      const auto ack = alice.waitFor("send_ack");
      const auto finish = alice.waitFor("stream_finish");
      QVERIFY(ack && finish);
      const json pushed = control("/_control/messages/push",
                                  {{"user_id", DevService::alice().id.toStdString()},
                                   {"message", {{"session_id", "s_writer"}, {"content", "hi"}}}});
      // Ids travel as strings but are compared as numbers, because as text "9" would sort after
      // "10".
      for (const json& id :
           {(*ack)["payload"]["msg_id"], (*finish)["payload"]["msg_id"], pushed["data"]["msg_id"]})
        ids.push_back(QString::fromStdString(id.get<std::string>()).toLongLong());
    };
    std::vector<qint64> first;
    idsOfOneExchange(first);
    if (QTest::currentTestFailed()) return;
    // The new service is built before the assignment destroys the old one, so for a moment both
    // exist. The seed is the same, so ids derived from the seed alone would repeat here.
    svc_ = std::make_unique<DevService>(messagingSeed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    std::vector<qint64> second;
    idsOfOneExchange(second);
    if (QTest::currentTestFailed()) return;
    // The sizes are checked first because min_element and max_element on an empty vector return an
    // end iterator that must not be dereferenced.
    QCOMPARE(first.size(), std::size_t(3));
    QCOMPARE(second.size(), std::size_t(3));
    // Stricter than having no id in common: the smallest id of the second launch must exceed the
    // largest of the first.
    QVERIFY(*std::min_element(second.begin(), second.end()) >
            *std::max_element(first.begin(), first.end()));
  }

  // Unscripted, the demo agent streams what the chat renders, block by block; asked to approve,
  // it answers with an exec approval card.
  void theDemoReplyShowsTheRenderer_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("contains");
    // Each piece stands for one kind of block: heading, numbered list with bold text, code fence,
    // table, inline and display math, and a diagram. Their order is not checked.
    QTest::newRow("rich text") << "make it faster"
                               << QStringList{"## ", "1. **", "```python\n",          "| --- |",
                                              "$O(", "$$",    "```mermaid\nflowchart"};
    // The request has a capital letter and words around it, so the match must neither depend on
    // case nor need the word alone.
    QTest::newRow("approval") << "please Approve the push"
                              << QStringList{"yorb://card/exec_approval?approval_id=",
                                             "&command=git%20push", "&host=demo-workstation",
                                             "&expires_in_seconds=30",
                                             "&allowed_decisions=allow,allow-always,deny"};
  }
  void theDemoReplyShowsTheRenderer() {
    QFETCH(QString, asked);
    QFETCH(QStringList, contains);
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    // Only the delay is set. With no text scripted, the agent falls back to its demo reply, just
    // faster.
    QCOMPARE(control("/_control/messages/agent_reply", {{"delay_ms", 5}}).value("code", -1), 0);
    alice.send(sendMsg("s_writer", "c-demo", asked.toStdString()));
    const auto finish = alice.waitFor("stream_finish");
    QVERIFY(finish);
    const std::vector<json> chunks = framesOf(alice, "stream_chunk");
    std::string streamed;
    for (const json& c : chunks)
      streamed += c["payload"]["delta_content"].get<std::string>();
    QCOMPARE((*finish)["payload"]["final_content"], json(streamed));
    const QString text = QString::fromStdString(streamed);
    // The pieces are looked up in the joined text, so one that is split between two chunks is
    // still found.
    for (const QString& piece : contains)
      QVERIFY2(text.contains(piece), qPrintable(piece));
    // The first expected piece tells which row is running. A card must arrive whole in one chunk,
    // while the rich text has to come in at least five.
    if (contains.first().startsWith(u"yorb://"))
      QCOMPARE(chunks.size(), std::size_t(1));
    else
      QVERIFY(chunks.size() >= 5);
  }

  // The decision a client sends and the status shown on the card use different words: "allow"
  // becomes "resolved-allow-once", and "allow-always" becomes "resolved-allow-always".
  void anExecDecisionIsAnsweredWithAStatusCard_data() {
    QTest::addColumn<QString>("decision");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("summary");
    QTest::newRow("deny") << "deny"
                          << "resolved-deny"
                          << "summary=Exec%20approval%20denied.";
    QTest::newRow("allow") << "allow"
                           << "resolved-allow-once"
                           << "summary=Exec%20approval%20allowed%20once.";
    QTest::newRow("always") << "allow-always"
                            << "resolved-allow-always"
                            << "summary=Exec%20approval%20allowed%20always.";
    // The decision is percent-encoded and reads "allow-rule:3" when decoded. The rule number is
    // left out of the status, and the summary falls back to a general wording.
    QTest::newRow("rule") << "allow-rule%3A3"
                          << "resolved-allow-rule"
                          << "summary=Exec%20approval%20submitted.";
  }
  void anExecDecisionIsAnsweredWithAStatusCard() {
    QFETCH(QString, decision);
    QFETCH(QString, status);
    QFETCH(QString, summary);
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    // The approval id is already escaped in the marker (a space as %20). The card below must hold
    // it as a%201 again; escaping it a second time would give a%25201.
    const std::string marker =
        "[[exec-approval-resolution|approval_id=a%201|approval_command_id=s1|decision=" +
        decision.toStdString() + "]]";
    alice.send(sendMsg("s_writer", "c-x", marker));
    QVERIFY(alice.waitFor("send_ack"));
    const auto pushed = alice.waitFor("push_msg");
    QVERIFY(pushed);
    const json& p = (*pushed)["payload"];
    QCOMPARE(p["sender_id"], json("a_writer"));
    QCOMPARE(p["sender_type"], json(2));
    const QString content = QString::fromStdString(p.value("content", ""));
    // The trailing "&" makes the status match in full: "resolved-allow-rule" followed by a rule
    // number would fail.
    QVERIFY2(content.startsWith("yorb://card/exec_status?status=" + status + "&"),
             qPrintable(content));
    QVERIFY2(content.contains(summary) && content.contains("&approval_id=a%201&") &&
                 content.endsWith("&approval_command_id=s1"),
             qPrintable(content));
    // Instead of a streamed answer.
    QVERIFY(!alice.waitFor("stream_chunk", 300));
  }

  void theAgentsRunIsAnnouncedAroundItsReply() {
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    // The text is shorter than chunk_chars, so there is one chunk. The 150 ms delay keeps the run
    // open long enough to see it announced and to query it before the reply ends.
    control("/_control/messages/agent_reply",
            {{"text", "short"}, {"chunk_chars", 50}, {"delay_ms", 150}});
    alice.send(sendMsg("s_writer", "c-20", "run"));
    const auto ack = alice.waitFor("send_ack");
    const auto running = alice.waitFor("agent_output_status");
    QVERIFY(ack && running);
    const json& r = (*running)["payload"];
    QCOMPARE(r["state"], json("running"));
    QCOMPARE(r["session_id"], json("s_writer"));
    QCOMPARE(r["agent_id"], json("a_writer"));
    QCOMPARE(r["trigger_msg_id"], (*ack)["payload"]["msg_id"]);
    QCOMPARE(r["can_stop"], json(true));
    // The run is announced before any of its output.
    QVERIFY(framesOf(alice, "stream_chunk").empty());

    alice.send(frame("agent_output_get", {{"session_id", "s_writer"}}));
    const auto during = alice.waitFor("agent_output_get_resp");
    QVERIFY(during);
    QCOMPARE((*during)["payload"]["active"], json(true));
    // The query must return exactly the status that was pushed, so a client that missed the push
    // can catch up from it.
    QCOMPARE((*during)["payload"]["status"], r);

    const auto done = alice.waitFor("agent_output_status");
    QVERIFY(done);
    const json& d = (*done)["payload"];
    QCOMPARE(d["state"], json("completed"));
    QCOMPARE(d["run_id"], r["run_id"]);
    // Each announcement of a run raises its revision, and the end is the second one after
    // "running".
    QCOMPARE(d["revision"], json(2));
    // at(0) throws on an empty list, so the stream's end must have arrived before the run is
    // reported as completed.
    QCOMPARE(d["stream_msg_id"], framesOf(alice, "stream_finish").at(0)["payload"]["msg_id"]);
    alice.send(frame("agent_output_get", {{"session_id", "s_writer"}}));
    const auto after = alice.waitFor("agent_output_get_resp");
    QVERIFY(after);
    QCOMPARE((*after)["payload"]["active"], json(false));
    // An idle session leaves the key out altogether instead of sending an empty or null status.
    QVERIFY(!(*after)["payload"].contains("status"));

    // The sender was told how far the message got, in order, within the run's generation.
    std::vector<std::string> statuses;
    // No wait names these frames; they gathered in the list while the waits above ran.
    for (const json& f : framesOf(alice, "agent_delivery_status")) {
      const json& p = f["payload"];
      QCOMPARE(p["trigger_msg_id"], r["trigger_msg_id"]);
      QCOMPARE(p["dispatch_generation"], r["dispatch_generation"]);
      // The size is read before the push_back below, so the four frames must carry revisions 1, 2,
      // 3 and 4.
      QCOMPARE(p["revision"], json(statuses.size() + 1));
      statuses.push_back(p["status"].get<std::string>());
    }
    QCOMPARE(statuses, (std::vector<std::string>{"queued", "received", "streaming", "responded"}));
    control("/_control/messages/agent_reply", json::object());
  }

  // Every request here has its own seq, and the echoed number shows that an answer belongs to its
  // request.
  void theAgentsToolbarAndSessionBindingsAnswer() {
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    alice.send(frame("agent_toolbar_get", {{"session_id", "s_writer"}}, 11));
    const auto got = alice.waitFor("agent_toolbar_get_resp");
    QVERIFY(got);
    QCOMPARE((*got)["seq"], json(11));
    const json& snapshot = (*got)["payload"]["snapshot"];
    QCOMPARE(snapshot["agent_id"], json("a_writer"));
    QCOMPARE(snapshot["items"][0]["action_id"], json("stop_output"));

    alice.send(frame("agent_toolbar_action",
                     {{"session_id", "s_writer"},
                      {"toolbar_id", snapshot["toolbar_id"]},
                      {"item_id", "stop_output"},
                      {"client_action_id", "c-a-1"}},
                     12));
    const auto ack = alice.waitFor("agent_toolbar_action_ack");
    // An accepted action brings two frames: the ack to the request and a sync with the toolbar's
    // new state, one revision higher.
    const auto sync = alice.waitFor("agent_toolbar_sync");
    QVERIFY(ack && sync);
    QCOMPARE((*ack)["payload"]["accepted"], json(true));
    QCOMPARE((*ack)["payload"]["client_action_id"], json("c-a-1"));
    QCOMPARE((*sync)["payload"]["revision"], json(snapshot["revision"].get<qint64>() + 1));
    // A session of someone else has no toolbar of hers.
    alice.send(frame("agent_toolbar_action", {{"session_id", "s_elsewhere"}}, 13));
    const auto refused = alice.waitFor("agent_toolbar_action_ack");
    QVERIFY(refused);
    QCOMPARE((*refused)["payload"]["accepted"], json(false));

    alice.send(frame("agent_session_bind",
                     {{"agent_id", "a_writer"}, {"session_id", "s_writer"}, {"cwd", "/work"}}, 21));
    const auto bound = alice.waitFor("agent_session_bind_resp");
    QVERIFY(bound);
    QCOMPARE((*bound)["seq"], json(21));
    QCOMPARE((*bound)["payload"]["session_id"], json("s_writer"));
    alice.send(
        frame("agent_session_bind", {{"agent_id", "a_writer"}, {"session_id", "s_writer"}}, 22));
    const auto noCwd = alice.waitFor("agent_session_bind_resp");
    // The second bind lacks a cwd. It is answered under the same command with an error text, not
    // with a separate refusal frame.
    QVERIFY(noCwd && !(*noCwd)["payload"].value("error", "").empty());
    alice.send(frame("agent_session_bindings_list", {{"agent_id", "a_writer"}}, 23));
    const auto listed = alice.waitFor("agent_session_bindings_list_resp");
    QVERIFY(listed);
    QCOMPARE((*listed)["seq"], json(23));
    // One binding with the old cwd shows that the failed bind neither added an entry nor overwrote
    // the first.
    QCOMPARE((*listed)["payload"]["bindings"].size(), std::size_t(1));
    QCOMPARE((*listed)["payload"]["bindings"][0]["cwd"], json("/work"));
  }

  void pushesGoIntoTheUsersInboxInOrder() {
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    const qint64 base = DevService::alice().latestInboxSeq;
    // "1001" is alice's id: the sequence is measured against her base, and the edit arrives on her
    // socket.
    const json first = control(
        "/_control/messages/push",
        {{"user_id", "1001"}, {"message", {{"session_id", "s_alice_bob"}, {"content", "one"}}}});
    QCOMPARE(first["data"]["inbox_seq"], json(base + 1));
    // Alice has one connection, so one delivery; while she is offline the same call reports 0.
    QCOMPARE(first["data"]["delivered"], json(1));
    // Skipping one leaves a gap in the inbox: the first push took base + 1, base + 2 stays unused
    // and the edit gets base + 3. This is how a test can act out a lost push.
    const json edit = control("/_control/messages/push", {{"user_id", "1001"},
                                                          {"cmd", "push_edit"},
                                                          {"skip", 1},
                                                          {"message",
                                                           {{"msg_id", first["data"]["msg_id"]},
                                                            {"session_id", "s_alice_bob"},
                                                            {"content", "one, edited"}}}});
    QCOMPARE(edit["data"]["inbox_seq"], json(base + 3));
    const auto pushed = alice.waitFor("push_edit");
    QVERIFY(pushed);
    QCOMPARE((*pushed)["payload"]["content"], json("one, edited"));
    QCOMPARE((*pushed)["payload"]["inbox_seq"], json(base + 3));
    // The control call gives no creation time, so the service has to fill it in.
    QVERIFY((*pushed)["payload"]["created_at"].is_number_integer());

    // An unknown user, an unknown push command and a message that is not an object.
    for (const json& bad :
         {json{{"user_id", "nobody"}, {"message", json::object()}},
          json{{"user_id", "1001"}, {"cmd", "push_what"}, {"message", json::object()}},
          json{{"user_id", "1001"}, {"message", "text"}}})
      QCOMPARE(svc_->request("POST", "/_control/messages/push", bad).status, 400);
  }

  // The agent of an agent chat posts a card of any kind on a control call; only into an agent
  // chat the user belongs to, and only with a kind that names one path segment.
  void theAgentPostsACardOfAnyKind() {
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    const std::string aliceId = DevService::alice().id.toStdString();
    const json payload{{"children", json::array({{{"summary_text", "Read a file"}}})}};
    const json posted = control("/_control/messages/agent_card", {{"user_id", aliceId},
                                                                  {"session_id", "s_writer"},
                                                                  {"kind", "tool_execution_group"},
                                                                  {"payload", payload}});
    QCOMPARE(posted.value("code", -1), 0);
    QCOMPARE(posted["data"]["delivered"], json(1));
    const auto pushed = alice.waitFor("push_msg");
    QVERIFY(pushed);
    const json& m = (*pushed)["payload"];
    QCOMPARE(m["sender_id"], json("a_writer"));
    QCOMPARE(m["sender_type"], json(2));
    QCOMPARE(m["msg_id"], posted["data"]["msg_id"]);
    const QString content = QString::fromStdString(m["content"].get<std::string>());
    const QString prefix = QStringLiteral("yorb://card/tool_execution_group?d=");
    QVERIFY2(content.startsWith(prefix), qPrintable(content));
    // The payload travels as percent-encoded JSON, which is plain ASCII, so toLatin1() loses
    // nothing. Comparing parsed values leaves key order and spacing free.
    QCOMPARE(
        json::parse(QUrl::fromPercentEncoding(content.mid(prefix.size()).toLatin1()).toStdString()),
        payload);
    // With a label, as a Markdown link.
    control("/_control/messages/agent_card", {{"user_id", aliceId},
                                              {"session_id", "s_writer"},
                                              {"kind", "thinking"},
                                              {"label", "Thinking"},
                                              {"payload", {{"content", "hm"}}}});
    const auto labelled = alice.waitFor("push_msg");
    QVERIFY(labelled);
    QVERIFY(QString::fromStdString((*labelled)["payload"]["content"].get<std::string>())
                .startsWith(QStringLiteral("[Thinking](yorb://card/thinking?d=")));
    // Each card is one unread message of the chat, and its preview, in the session list.
    const auto listed =
        yorb::test::httpCall(nam_, "GET", svc_->apiUrl("/sessions/list"), std::nullopt,
                             QString::fromStdString(tokenOf(DevService::alice())));
    QCOMPARE(listed.status, 200);
    // Stays null if the session is not listed, and the check below then fails with the whole
    // answer as its message.
    json writer;
    for (const json& entry : listed.body["data"]["list"])
      if (entry.value("session_id", "") == "s_writer") writer = entry;
    QVERIFY2(writer.is_object(), listed.body.dump().c_str());
    // One for each of the two cards posted above. The default is null, so a missing count fails
    // instead of passing as a number.
    QCOMPARE(writer.value("unread", json()), json(2));
    // In turn: a chat with a person, a kind that would climb out of its path segment, a payload
    // that is not an object and an unknown user.
    for (const json& bad : {json{{"user_id", aliceId},
                                 {"session_id", "s_alice_bob"},
                                 {"kind", "thinking"},
                                 {"payload", json::object()}},
                            json{{"user_id", aliceId},
                                 {"session_id", "s_writer"},
                                 {"kind", "../thinking"},
                                 {"payload", json::object()}},
                            json{{"user_id", aliceId},
                                 {"session_id", "s_writer"},
                                 {"kind", "thinking"},
                                 {"payload", "text"}},
                            json{{"user_id", "nobody"},
                                 {"session_id", "s_writer"},
                                 {"kind", "thinking"},
                                 {"payload", json::object()}}})
      QCOMPARE(svc_->request("POST", "/_control/messages/agent_card", bad).status, 400);
  }

  // Fills alice's inbox with four entries while she is offline: bob's message (base + 1), a pushed
  // one (base + 2), its edit (base + 3) and its revoke (base + 4). She then signs in and pulls
  // them three at a time.
  void whatWasMissedComesBackInPulledPages() {
    const qint64 base = DevService::alice().latestInboxSeq;
    // Delivered while alice is offline: a message from bob, its edit and the revoke of another.
    FrameSocket bob;
    QVERIFY(connectAs(DevService::bob(), bob));
    bob.send(sendMsg("s_alice_bob", "c-1", "while you were away"));
    QVERIFY(bob.waitFor("send_ack"));
    const json second = control(
        "/_control/messages/push",
        {{"user_id", "1001"}, {"message", {{"session_id", "s_alice_bob"}, {"content", "two"}}}});
    // Nothing was delivered, as alice has no connection, yet the entry is kept for the pull.
    QCOMPARE(second["data"]["delivered"], json(0));
    control("/_control/messages/push",
            {{"user_id", "1001"},
             {"cmd", "push_edit"},
             {"message", {{"msg_id", second["data"]["msg_id"]}, {"content", "two, edited"}}}});
    control("/_control/messages/push",
            {{"user_id", "1001"},
             {"cmd", "push_revoke"},
             {"message", {{"msg_id", second["data"]["msg_id"]}, {"session_id", "s_alice_bob"}}}});
    // Three per page is one short of the four entries, which forces a second page. The unread
    // snapshot is passed through as given.
    QCOMPARE(control("/_control/messages/pull", {{"page_size", 3}, {"unread_snapshot", {{"s", 2}}}})
                 .value("code", -1),
             0);

    // The sign-in names the newest of them, as a client with an empty store starts from there.
    FrameSocket alice;
    json ack;
    QVERIFY(connectAs(DevService::alice(), alice, &ack));
    QCOMPARE(ack["latest_inbox_seq"], json(base + 4));
    // The number is sent as a string and is exclusive: entries after base are returned, so the
    // page holds base + 1 to base + 3 and has_more points to the one left.
    alice.send(json{{"cmd", "pull_sync"}, {"payload", {{"last_inbox_seq", std::to_string(base)}}}});
    const auto first = alice.waitFor("pull_sync_resp");
    QVERIFY(first);
    // The request had no seq, so the answer must not make one up.
    QVERIFY(!first->contains("seq"));
    const json& p = (*first)["payload"];
    QCOMPARE(p["has_more"], json(true));
    QCOMPARE(p["unread_snapshot"], json({{"s", 2}}));
    QCOMPARE(p["messages"].size(), std::size_t(3));
    QCOMPARE(p["messages"][0]["content"], json("while you were away"));
    QCOMPARE(p["messages"][0]["sender_id"], json(DevService::bob().id.toStdString()));
    QCOMPARE(p["messages"][0]["inbox_seq"], json(base + 1));
    QCOMPARE(p["messages"][2]["sync_event"], json("edit"));

    // A position past the end is no error: the answer is an empty array, not null, with nothing
    // more to come.
    alice.send(json{{"cmd", "pull_sync"}, {"payload", {{"last_inbox_seq", "99999"}}}});
    const auto none = alice.waitFor("pull_sync_resp");
    QVERIFY(none);
    QCOMPARE((*none)["payload"]["messages"], json::array());
    QCOMPARE((*none)["payload"]["has_more"], json(false));

    // Continues from the last entry of the first page, as a client would, and gets only the
    // revoke.
    alice.send(
        json{{"cmd", "pull_sync"}, {"payload", {{"last_inbox_seq", std::to_string(base + 3)}}}});
    const auto last = alice.waitFor("pull_sync_resp");
    QVERIFY(last);
    const json& revoke = (*last)["payload"]["messages"][0];
    QCOMPARE((*last)["payload"]["has_more"], json(false));
    QCOMPARE(revoke["is_revoked"], json(true));
    QCOMPARE(revoke["msg_id"], second["data"]["msg_id"]);
    // The revoke was pushed without content, so this text comes from the stored message, in its
    // edited form.
    QCOMPARE(revoke["content"], json("two, edited"));
    QCOMPARE(revoke["inbox_seq"], json(base + 4));

    // A page must hold at least one entry, and the snapshot must be an object.
    for (const json& bad : {json{{"page_size", 0}}, json{{"unread_snapshot", "s"}}})
      QCOMPARE(svc_->request("POST", "/_control/messages/pull", bad).status, 400);

    // Several at once, in order: the answer names the last.
    const json many =
        control("/_control/messages/push",
                {{"user_id", "1001"},
                 {"messages", json::array({{{"session_id", "s_alice_bob"}, {"content", "a"}},
                                           {{"session_id", "s_alice_bob"}, {"content", "b"}}})}});
    // The two messages take base + 5 and base + 6. The delivered count stays 1, so it does not
    // count messages.
    QCOMPARE(many["data"]["inbox_seq"], json(base + 6));
    QCOMPARE(many["data"]["delivered"], json(1));
    QVERIFY(alice.waitFor("push_msg"));
    QCOMPARE(svc_->request("POST", "/_control/messages/push",
                           json{{"user_id", "1001"}, {"messages", json::array({1})}})
                 .status,
             400);
  }

  void aSendScriptRefusesOrSwallowsTheAck() {
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    // With a count of 1 the script covers just the next send; the one after it is handled normally
    // unless scripted again.
    control("/_control/messages/send_script",
            {{"mode", "nack"}, {"count", 1}, {"nack_code", 40029}, {"nack_msg", "send too fast"}});
    alice.send(sendMsg("s_alice_bob", "c-20", "quick"));
    const auto nack = alice.waitFor("send_nack");
    QVERIFY(nack);
    QCOMPARE((*nack)["payload"],
             (json{{"client_msg_id", "c-20"}, {"code", 40029}, {"msg", "send too fast"}}));

    // Stored, but the ack is lost; the same client id later gets the stored message's ack.
    control("/_control/messages/send_script", {{"mode", "drop_ack"}, {"count", 1}});
    alice.send(sendMsg("s_alice_bob", "c-21", "lost ack"));
    QVERIFY(!alice.waitFor("send_ack", 300));
    const json sent = svc_->request("GET", "/_control/messages/sent?user_id=1001").data();
    // Only c-21 is listed: the refused c-20 was never stored, while the message with the lost ack
    // was.
    QCOMPARE(sent["messages"].size(), std::size_t(1));
    QCOMPARE(sent["messages"][0]["client_msg_id"], json("c-21"));
    // Repeats the send as a client would after a timeout. The script is used up, so the ack now
    // comes, with the id of the message already stored.
    alice.send(sendMsg("s_alice_bob", "c-21", "lost ack"));
    const auto ack = alice.waitFor("send_ack");
    QVERIFY(ack);
    QCOMPARE((*ack)["payload"]["msg_id"], sent["messages"][0]["msg_id"]);
    QCOMPARE(svc_->request("GET", "/_control/messages/sent?user_id=1001").data()["messages"].size(),
             std::size_t(1));

    // An unknown mode, a count given as text and a refusal message given as a number.
    for (const json& bad : {json{{"mode", "maybe"}}, json{{"count", "2"}}, json{{"nack_msg", 1}}})
      QCOMPARE(svc_->request("POST", "/_control/messages/send_script", bad).status, 400);
  }

  void aDeliveryRetryIsAnswered() {
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    // No message with this id was sent here; the retry is acknowledged all the same.
    alice.send(frame("retry_msg", {{"session_id", "s_writer"}, {"msg_id", "77"}}));
    const auto ok = alice.waitFor("retry_msg_ack");
    QVERIFY(ok);
    QCOMPARE((*ok)["payload"], (json{{"msg_id", "77"}, {"code", 0}, {"msg", ""}}));
    // The retry outcome is scripted on the same route as sends, through keys of its own.
    control("/_control/messages/send_script",
            {{"retry_code", 50001}, {"retry_msg", "agent offline"}});
    alice.send(frame("retry_msg", {{"session_id", "s_writer"}, {"msg_id", "78"}}));
    // Keeps polling until the second ack is in. The first one stays in the list, so the scripted
    // answer is at index 1.
    QTRY_COMPARE(framesOf(alice, "retry_msg_ack").size(), std::size_t(2));
    QCOMPARE(framesOf(alice, "retry_msg_ack")[1]["payload"]["msg"], json("agent offline"));
  }
};

YORB_TEST(DevServiceMessagesTest)
#include "DevServiceMessagesTest.moc"
