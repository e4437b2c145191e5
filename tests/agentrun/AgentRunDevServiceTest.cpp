// The agent's run state against the local service stand-in: a message to the demo agent shows its
// run while the reply streams and ends it with the reply, and its delivery status moves on to
// "responded" in the store and the open list, and the store keeps it over a restart; an
// unavailable agent channel is stored as such and reminds the user once;
// agent_output_get clears a record the service knows no run for; the toolbar of the agent chat is
// requested and stored, a tap on it is acknowledged and followed by a new snapshot; the binding
// requests answer, or fail on a scripted error or on silence.
#include "DevService.h"
#include "ImTestSupport.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agentrun/AgentSessionBinding.h"
#include "core/i18n/Translations.h"
#include "im/connection/ImFrameSender.h"
#include "im/messages/StreamingTextStore.h"
#include "records/MessageModel.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;

namespace {

// alice talks with the agent "a_writer".
QByteArray seed() {
  return DevService::seedWithSession(Json{{"session_id", "s_writer"},
                                          {"type", "private"},
                                          {"peer_id", "a_writer"},
                                          {"peer_type", 2},
                                          {"updated_at", 1766200000000}});
}

} // namespace

class AgentRunDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  std::optional<yorb::agentrun::AgentOutputRecord> run() {
    return im().agentOutputState(QStringLiteral("s_writer"));
  }

  QString storedStatus(const QString& msgId) {
    const auto out = awaitTask(yorb::store::LocalDb::getMessageByMsgId(msgId));
    if (!out || !out->ok() || !out->value()) return QStringLiteral("<none>");
    const Json& value = (*out->value())["agent_delivery_status"];
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    svc_ = std::make_unique<DevService>(seed());
    QVERIFY(svc_->isRunning());
    const auto login = svc_->request("POST", QStringLiteral("/v1/auth/login"),
                                     Json{{"account", DevService::alice().username.toStdString()},
                                          {"password", DevService::alice().password.toStdString()},
                                          {"device_id", "test-device"},
                                          {"platform", "linux"}});
    h_ = std::make_unique<ImHarness>(false);
    h_->auth->token = QString::fromStdString(login.data().value("access_token", ""));
    QVERIFY(!h_->auth->token.isEmpty());
    im().startConnection(svc_->wsUrl().toString());
    QTRY_VERIFY_WITH_TIMEOUT(im().isAuthenticated(), 10000);
  }
  void cleanup() {
    h_.reset();
    svc_.reset();
    awaitTask(yorb::store::LocalDb::switchUser(std::nullopt));
  }

  void theRunLastsAsLongAsTheReply() {
    // One chunk, and the reply's end waits for the test: a loaded machine may otherwise take the
    // whole reply in one turn of the event loop, with no moment in which it streams.
    svc_->request(
        "POST", QStringLiteral("/_control/messages/agent_reply"),
        Json{{"text", "a reply"}, {"chunk_chars", 50}, {"delay_ms", 60}, {"hold_finish", true}});
    const Json send{{"session_id", "s_writer"},
                    {"client_msg_id", "c-run-1"},
                    {"msg_type", 1},
                    {"content", "hello"}};
    QVERIFY(im().send(yorb::im::makeFrame(QStringLiteral("send_msg"), 7, send), true));
    QTRY_VERIFY_WITH_TIMEOUT(run().has_value(), 10000);
    QCOMPARE(run()->state, QStringLiteral("running"));
    QCOMPARE(run()->agentId, QStringLiteral("a_writer"));
    QVERIFY(run()->canStop);
    const QString stream = run()->streamMsgId;
    QVERIFY(!stream.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(im().hasStreamingAgentReply(QStringLiteral("s_writer")), 10000);
    QCOMPARE(run()->streamMsgId, stream);
    const auto finished =
        svc_->request("POST", QStringLiteral("/_control/messages/agent_reply_finish"));
    QVERIFY(finished.ok());
    QCOMPARE(finished.data().value("finished", 0), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!run().has_value(), 10000);
    QVERIFY(!im().state().messages.streamingMessageIds.contains(stream));
    yorb::im::StreamingTextStore::release(stream);
  }

  void theDeliveryStatusReachesTheStoreAndTheList() {
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                  Json{{"text", "a reply"}, {"chunk_chars", 50}, {"delay_ms", 150}});
    const Json send{{"session_id", "s_writer"},
                    {"client_msg_id", "c-run-2"},
                    {"msg_type", 1},
                    {"content", "hello"}};
    QVERIFY(im().send(yorb::im::makeFrame(QStringLiteral("send_msg"), 8, send), true));
    QTRY_VERIFY_WITH_TIMEOUT(run().has_value(), 10000);
    // The user's message as the outbox leaves it once acknowledged.
    const QString sent = run()->triggerMsgId;
    Json row = message(sent.toStdString(), "s_writer", kT0, "hello");
    row["sender_id"] = "1001";
    QVERIFY(storeMessages({row}));
    im().state().messages.currentSessionId = QStringLiteral("s_writer");
    im().upsertCurrentMessage(*yorb::im::MessageModel::fromMap(row));
    QTRY_COMPARE_WITH_TIMEOUT(storedStatus(sent), QStringLiteral("responded"), 10000);
    const qsizetype listed = im().openMessages().indexOfMsgId(sent);
    QVERIFY(listed >= 0);
    // The list follows the store write on its own turn of the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(
        im().openMessages().at(listed).agentDeliveryStatus.value_or(QString()),
        QStringLiteral("responded"), 5000);
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"), Json::object());
    // After a restart (the service gone, the user's database closed and opened again) the store
    // still holds the last status.
    h_.reset();
    QVERIFY(awaitTask(yorb::store::LocalDb::switchUser(std::nullopt)));
    const auto reopened = awaitTask(yorb::store::LocalDb::switchUser(QStringLiteral("1001")));
    QVERIFY(reopened && reopened->ok());
    QCOMPARE(storedStatus(sent), QStringLiteral("responded"));
  }

  void anUnavailableAgentChannelShowsTheOfflineReminderOnce() {
    yorb::i18n::setTranslationTable(
        {{QStringLiteral("chat_agent_offline_reminder"), QStringLiteral("Agent offline")}});
    Json row = message("m_offline", "s_writer", kT0, "hello");
    row["sender_id"] = "1001";
    QVERIFY(storeMessages({row}));
    ToastCapture toasts;
    const Json status{{"trigger_msg_id", "m_offline"},
                      {"session_id", "s_writer"},
                      {"status", "failed"},
                      {"code", "agent_api_channel_unavailable"},
                      {"scope", "direct"},
                      {"dispatch_generation", 1},
                      {"revision", 1}};
    svc_->request("POST", QStringLiteral("/_control/socket/inject"),
                  Json{{"user_id", "1001"},
                       {"frame", {{"cmd", "agent_delivery_status"}, {"payload", status}}}});
    QTRY_COMPARE_WITH_TIMEOUT(storedStatus(QStringLiteral("m_offline")),
                              QStringLiteral("failed:channel_unavailable"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 5000);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("Agent offline"), true}));
    // The same status again is a duplicate: no second reminder.
    svc_->request("POST", QStringLiteral("/_control/socket/inject"),
                  Json{{"user_id", "1001"},
                       {"frame", {{"cmd", "agent_delivery_status"}, {"payload", status}}}});
    QTest::qWait(300);
    QCOMPARE(toasts.size(), 1);
    yorb::i18n::setTranslationTable({});
  }

  void theAgentChatsToolbarIsStored() {
    im().requestAgentToolbar(QStringLiteral("s_writer"));
    QTRY_VERIFY_WITH_TIMEOUT(im().toolbarSnapshotFor(QStringLiteral("s_writer")).has_value(),
                             10000);
    const auto toolbar = im().toolbarSnapshotFor(QStringLiteral("s_writer"));
    QCOMPARE(toolbar->agentId, QStringLiteral("a_writer"));
    QVERIFY(toolbar->item(QStringLiteral("stop_output")));
  }

  void aToolbarTapIsAcknowledgedAndFollowedByANewToolbar() {
    const QString session = QStringLiteral("s_writer");
    im().requestAgentToolbar(session);
    QTRY_VERIFY_WITH_TIMEOUT(im().toolbarSnapshotFor(session).has_value(), 10000);
    const yorb::agentrun::AgentToolbarSnapshot first = *im().toolbarSnapshotFor(session);
    im().sendAgentToolbarAction(QStringLiteral("click"), *first.item(QStringLiteral("show_queue")),
                                session, first);
    QCOMPARE(im().state().agentRuns.pendingToolbarItems.value().value(session),
             QStringLiteral("show_queue"));
    const QString actionId = im().state().agentRuns.pendingToolbarActionIds.value().value(session);
    QTRY_VERIFY_WITH_TIMEOUT(!im().state().agentRuns.pendingToolbarItems.value().contains(session),
                             10000);
    QCOMPARE(im().toolbarSnapshotFor(session)->revision, first.revision + 1);
    const Json taps =
        svc_->request("GET", QStringLiteral("/_control/socket/frames?cmd=agent_toolbar_action"))
            .data();
    QVERIFY(taps.dump().find(actionId.toStdString()) != std::string::npos);
  }

  void theBindingRequestsAnswerOrFail() {
    using namespace yorb::agentrun;
    const auto bound =
        awaitTask(bindAgentSession(im(), "a_writer", "as1", "/work", "s_writer", "T"));
    QVERIFY(bound && bound->ok());
    QCOMPARE(AgentSessionBindResult::fromJson(bound->value()).sessionId,
             QStringLiteral("s_writer"));
    const auto listed = awaitTask(fetchAgentSessionBindings(im(), "a_writer", "s_writer"));
    QVERIFY(listed && listed->ok());
    QCOMPARE(listed->value().size(), size_t(1));
    QCOMPARE(AgentSessionBinding::fromJson(listed->value()[0]).agentSessionId,
             QStringLiteral("as1"));

    // Scripted errors come back as the failures' messages.
    svc_->request("POST", QStringLiteral("/_control/socket/script"),
                  Json{{"cmd", "agent_session_bind"},
                       {"reply",
                        {{"cmd", "agent_session_bind_resp"},
                         {"payload", {{"error", "no worker"}, {"code", "agent_offline"}}}}}});
    const auto refused = awaitTask(bindAgentSession(im(), "a_writer", "", "/work", "s_writer", ""));
    QVERIFY(refused && !refused->ok());
    QCOMPARE(refused->error().message, QStringLiteral("agent_offline: no worker"));
    svc_->request(
        "POST", QStringLiteral("/_control/socket/script"),
        Json{{"cmd", "agent_session_bindings_list"},
             {"reply",
              {{"cmd", "agent_session_bindings_list_resp"}, {"payload", {{"error", "busy"}}}}}});
    const auto busy = awaitTask(fetchAgentSessionBindings(im(), "a_writer", "s_writer"));
    QVERIFY(busy && !busy->ok());
    QCOMPARE(busy->error().message, QStringLiteral("busy"));
    // A silent service leaves the request waiting for its time-out (on the fake clock elsewhere).
    svc_->request("POST", QStringLiteral("/_control/socket/script"),
                  Json{{"cmd", "agent_session_bindings_list"}, {"reply", nullptr}});
    auto silent = fetchAgentSessionBindings(im(), "a_writer", "s_writer");
    QVERIFY(!awaitTask(silent, 1500));
    QCOMPARE(im().state().requests.bindingsList.size(), 1);
  }

  void aRecordTheServiceKnowsNothingOfIsCleared() {
    im().applyAgentOutputStatus(
        Json{{"session_id", "s_writer"}, {"state", "running"}, {"run_id", "old"}});
    QVERIFY(run());
    im().requestAgentOutput(QStringLiteral("s_writer"));
    QTRY_VERIFY_WITH_TIMEOUT(!run().has_value(), 10000);
  }
};

YORB_TEST(AgentRunDevServiceTest)
#include "AgentRunDevServiceTest.moc"
