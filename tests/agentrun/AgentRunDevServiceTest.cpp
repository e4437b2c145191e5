// The agent's run state against the local service stand-in: a message to the demo agent shows its
// run while the reply streams and ends it with the reply; agent_output_get clears a record the
// service knows no run for.
#include "DevService.h"
#include "ImTestSupport.h"
#include "SignedInDevService.h"
#include "TestRegistry.h"

#include "im/connection/ImFrameSender.h"
#include "im/messages/StreamingTextStore.h"

#include <QtTest/QtTest>

using namespace yorb::test;

namespace {

// alice talks with the agent "a_writer".
QByteArray seed() {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    if (account["id"] != "1001") continue;
    account["sessions"].push_back(Json{{"session_id", "s_writer"},
                                       {"type", "private"},
                                       {"peer_id", "a_writer"},
                                       {"peer_type", 2},
                                       {"updated_at", 1766200000000}});
  }
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

class AgentRunDevServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SignedInService> svc_;
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  std::optional<yorb::agentrun::AgentOutputRecord> run() {
    return im().agentOutputState(QStringLiteral("s_writer"));
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<SignedInService>(seed());
    QVERIFY(svc_->ready());
    h_ = std::make_unique<ImHarness>(false);
    h_->auth->token = svc_->auth.gate.token;
    im().startConnection(svc_->service.wsUrl().toString());
    QTRY_VERIFY_WITH_TIMEOUT(im().isAuthenticated(), 10000);
  }
  void cleanup() {
    h_.reset();
    svc_.reset();
  }

  void theRunLastsAsLongAsTheReply() {
    svc_->service.request("POST", QStringLiteral("/_control/messages/agent_reply"),
                          Json{{"text", "a reply"}, {"chunk_chars", 3}, {"delay_ms", 60}});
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
    QTRY_VERIFY_WITH_TIMEOUT(!run().has_value(), 10000);
    QVERIFY(!im().state().messages.streamingMessageIds.contains(stream));
    yorb::im::StreamingTextStore::release(stream);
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
