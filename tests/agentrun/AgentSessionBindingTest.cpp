// Binding a chat to an agent's working session: the two requests with their frames, replies,
// errors and time-outs (fake clock), the records read from the replies, and the list loader's
// filter of bindings to unknown chats.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "agentrun/AgentSessionBinding.h"
#include "records/SessionModel.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::agentrun::AgentSessionBinding;
using yorb::core::Outcome;

// Runs the agent-session list and bind requests against an ImService held by a test harness. A
// typical case starts a task, reads the frame it sent back from the harness's record, delivers a
// reply carrying that frame's seq and then awaits the task. Time-outs come from advancing the
// harness clock, so no case waits in real time. A case that expects a frame on the wire has to
// call connect() first, and a reply must reuse the seq of the sent frame to reach its request.
class AgentSessionBindingTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;

  // Valid only between init() and cleanup(), because the harness owns the service.
  yorb::im::ImService& im() { return *h_->im; }
  // The last frame sent with the command.
  Json lastSent(const std::string& cmd) {
    const auto sent = h_->record().sent(cmd);
    // Gives a null Json when nothing was sent, since back() on an empty container is undefined.
    return sent.empty() ? Json() : sent.back();
  }
  void reply(const std::string& cmd, const Json& seq, const Json& payload) {
    h_->channel().deliver(Json{{"cmd", cmd}, {"seq", seq}, {"payload", payload}});
    // Settling the main lane lets the delivered frame be handled before the caller looks at the
    // result. A failing QVERIFY here returns from this helper only, so the calling test still runs
    // on.
    QVERIFY(h_->settleMainLane());
  }
  // Hides QObject::connect inside this class, so a signal connection here would need the qualified
  // name.
  void connect() {
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
  }

private Q_SLOTS:
  // Qt Test calls init() and cleanup() around each test function and each data row, so no session,
  // pending request or clock value carries over.
  void init() { h_ = std::make_unique<ImHarness>(); }
  void cleanup() { h_.reset(); }

  // connect() is left out on purpose: both tasks must finish with their own send error rather than
  // wait for a time-out.
  void requestsThatCannotBeSent() {
    auto list = yorb::agentrun::fetchAgentSessionBindings(im(), "a1", "s");
    auto bind = yorb::agentrun::bindAgentSession(im(), "a1", "", "/w", "s", "");
    const auto listed = awaitTask(list);
    const auto bound = awaitTask(bind);
    QVERIFY(listed && bound);
    QCOMPARE(listed->error().message, QStringLiteral("发送会话列表请求失败"));
    QCOMPARE(bound->error().message, QStringLiteral("发送会话绑定请求失败"));
    // A list request that failed to go out must not stay registered as waiting for a reply.
    QVERIFY(im().state().requests.bindingsList.isEmpty());
  }

  void theBindFrameCarriesOnlyWhatIsGiven() {
    connect();
    const qint64 seq = yorb::agentrun::sendAgentSessionBind(im(), " a1", "", " /w ", "s", " ");
    QVERIFY(seq > 0);
    const Json frame = lastSent("agent_session_bind");
    QCOMPARE(frame["seq"], Json(seq));
    // Comparing the whole payload also proves which keys are absent: the empty agent session id
    // and the blank title \" \" are left out, while \" a1\" and \" /w \" keep their spaces.
    QCOMPARE(frame["payload"], Json({{"agent_id", " a1"}, {"session_id", "s"}, {"cwd", " /w "}}));
    yorb::agentrun::sendAgentSessionBind(im(), "a1", " as1 ", "/w", "s", " T ");
    // Unlike the agent id and cwd, these two values are trimmed: \" as1 \" goes out as \"as1\" and
    // \" T \" as \"T\".
    QCOMPARE(lastSent("agent_session_bind")["payload"]["agent_session_id"], Json("as1"));
    QCOMPARE(lastSent("agent_session_bind")["payload"]["title"], Json("T"));
    // The seq must keep growing, since replies are matched to requests by it.
    QVERIFY(yorb::agentrun::sendAgentSessionBind(im(), "a1", "", "/w", "s", "") > seq);
  }

  // Supplies the rows for bindReplies(), which runs once per row; column names and types must
  // match its QFETCH lines.
  void bindReplies_data() {
    QTest::addColumn<Json>("payload");
    QTest::addColumn<QString>("error"); // empty: completed
    QTest::newRow("bound") << Json{{"session_id", " s9 "}, {"status", "ok"}} << QString();
    // The code is trimmed and put before the message, so \" E42 \" and \"no such session\" become
    // \"E42: no such session\".
    QTest::newRow("error with a code")
        << Json{{"error", "no such session"}, {"code", " E42 "}} << "E42: no such session";
    QTest::newRow("error alone") << Json{{"error", "no such session"}} << "no such session";
    QTest::newRow("not a map") << Json("weird") << "会话绑定失败：响应格式无效";
  }
  void bindReplies() {
    QFETCH(Json, payload);
    QFETCH(QString, error);
    connect();
    // The binder fixes the service, agent and chat and returns a callable. That callable is given
    // \"/w\" before \"as1\", the reverse of the order used by bindAgentSession.
    auto bind = yorb::agentrun::agentSessionBinder(im(), "a1", "s")("/w", "as1", "");
    reply("agent_session_bind_resp", lastSent("agent_session_bind")["seq"], payload);
    const auto out = awaitTask(bind);
    QVERIFY(out);
    QCOMPARE(out->ok(), error.isEmpty());
    if (out->ok())
      QCOMPARE(out->value().sessionId, QStringLiteral("s9"));
    else
      QCOMPARE(out->error().message, error);
  }

  void aLateListReplyIsIgnored() {
    connect();
    auto list = yorb::agentrun::fetchAgentSessionBindings(im(), "a1", "s");
    const Json seq = lastSent("agent_session_bindings_list")["seq"];
    // Reaching exactly 15000 ms is enough to end the list request with its time-out error.
    h_->clock->advance(15000);
    const auto out = awaitTask(list);
    QVERIFY(out && !out->ok());
    QCOMPARE(out->error().message, QStringLiteral("会话列表请求超时"));
    h_->clock->advance(1000);
    // The reply carries the right seq but arrives at 16000 ms, when the task has already finished,
    // and has to be handled without disturbing the bind that follows.
    reply("agent_session_bindings_list_resp", seq, Json{{"bindings", Json::array()}});

    auto bind = yorb::agentrun::bindAgentSession(im(), "a1", "", "/w", "s", "");
    // The bind limit counts from its own send: at 19999 ms it is still open, and one more
    // millisecond makes 20000 and ends it.
    h_->clock->advance(19999);
    QVERIFY(!bind.isFinished());
    h_->clock->advance(1);
    QCOMPARE(awaitTask(bind)->error().message, QStringLiteral("会话绑定请求超时"));
  }

  void theBindingRecordReadsLeniently() {
    const AgentSessionBinding b = AgentSessionBinding::fromJson(Json{{"agentSessionId", " as1 "},
                                                                     {"title", "null"},
                                                                     {"createdAt", "123"},
                                                                     {"updatedAt", 4.9},
                                                                     {"archived", "true"}});
    QCOMPARE(b.agentSessionId, QStringLiteral("as1"));
    // The input has no worker status, so this is the default.
    QCOMPARE(b.workerStatus, QStringLiteral("inactive"));
    // The text \"null\" counts as no title at all.
    QVERIFY(!b.title);
    QCOMPARE(b.createdAt, qint64(123));
    // Fractions are cut off, not rounded: 4.9 gives 4.
    QCOMPARE(b.updatedAt, qint64(4));
    // Only a real boolean would set the flag; the text \"true\" does not, although the text
    // \"123\" is accepted as a number.
    QVERIFY(!b.archived);
    QCOMPARE(AgentSessionBinding::fromJson(Json{{"createdAt", "x"}}).createdAt, qint64(0));
  }

  void theListLoaderKeepsKnownChatsOnly() {
    connect();
    yorb::im::SessionModel known;
    known.sessionId = QStringLiteral("c1");
    known.title = QStringLiteral(" Known chat ");
    // The chat must be listed before the reply arrives, because the loader checks the bindings
    // against this list.
    im().sessionList().append(known);
    auto loaded = yorb::agentrun::agentSessionListLoader(im(), "s")("a1");
    const Json frame = lastSent("agent_session_bindings_list");
    QCOMPARE(frame["payload"], Json({{"agent_id", "a1"}, {"session_id", "s"}}));
    // Of the three bindings, \"free\" names no chat and stays, \"gone\" names an unlisted chat and
    // is dropped, and \"bound\" names c1 and stays. Two remain, in their original order.
    reply("agent_session_bindings_list_resp", frame["seq"],
          Json{{"bindings",
                {{{"agentSessionId", "free"}, {"title", "Sent"}},
                 {{"agentSessionId", "gone"}, {"yorbSessionId", "c-unknown"}},
                 {{"agentSessionId", "bound"}, {"yorbSessionId", "c1"}, {"title", "Sent"}}}}});
    const auto out = awaitTask(loaded);
    QVERIFY(out && out->ok());
    QCOMPARE(out->value().size(), 2);
    QCOMPARE(out->value()[0].title.value_or(QString()), QStringLiteral("Sent"));
    QCOMPARE(out->value()[1].agentSessionId, QStringLiteral("bound"));
    // For a binding to a known chat, the chat's trimmed title replaces the \"Sent\" from the
    // reply; the unbound entry above keeps its own.
    QCOMPARE(out->value()[1].title.value_or(QString()), QStringLiteral("Known chat"));

    auto failed = yorb::agentrun::agentSessionListLoader(im(), "s")("a1");
    reply("agent_session_bindings_list_resp", lastSent("agent_session_bindings_list")["seq"],
          Json{{"error", "agent offline"}});
    // An error reply reaches the caller as a failed outcome, not as an empty list.
    QCOMPARE(awaitTask(failed)->error().message, QStringLiteral("agent offline"));
  }
};

// The test class is defined in a .cpp file, so its moc output has to be included after it.
YORB_TEST(AgentSessionBindingTest)
#include "AgentSessionBindingTest.moc"
