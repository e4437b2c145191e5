// The audit of a seeded turn against the local service stand-in: the target selector, the
// manifest of the chosen target with its 120 spans in pages of 50, the 300 000-byte prompt in three
// chunks, a malformed chunk and a silent service (fake clock), and one request for two quick loads.
#include "DevService.h"
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "agentrun/AuditDetailState.h"
#include "core/i18n/Translations.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::agentrun::AuditDetailState;

namespace {

// Holds one session with the single audited message 700001, and the ids must stay those that
// init() passes to the state and openChosenTarget() selects. The manifest, the spans and the
// c_demo_ contents are not set here; the service supplies them itself.
QByteArray seed() {
  const Json audited{{"msg_id", "700001"},
                     {"session_id", "s_writer"},
                     {"sender_id", "1001"},
                     {"sender_type", 1},
                     {"msg_type", 1},
                     {"content", "Shorten this."},
                     {"extra", {{"audit", {{"enabled", true}, {"scope", "turn"}}}}},
                     {"created_at", 1766200000000}};
  return DevService::seedWithSession(Json{{"session_id", "s_writer"},
                                          {"type", "private"},
                                          {"peer_id", "a_writer"},
                                          {"peer_type", 2},
                                          {"updated_at", 1766200000000},
                                          {"messages", {audited}}});
}

} // namespace

// init() builds a freshly seeded service, a logged-in connection and a state for message 700001,
// in that order. The tests then drive the state's tasks over a real socket and compare what the
// state exposes with the frames the service recorded. Real time moves the socket, while request
// time-outs follow the harness clock.
class AuditDetailDevServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DevService> svc_;
  std::unique_ptr<ImHarness> h_;
  std::unique_ptr<AuditDetailState> state_;

  // Gives -1 when the service's answer is no array, so a failed lookup cannot pass for a count of
  // zero requests.
  qsizetype framesReceived(const QString& cmd) {
    const Json frames = svc_->receivedFrames(cmd);
    return frames.is_array() ? qsizetype(frames.size()) : -1;
  }
  // Runs the task to its end on the real socket.
  template <class T> static bool finished(const yorb::core::Task<T>& task) {
    QElapsedTimer waited;
    waited.start();
    // Replies arrive through the event loop, so it has to be pumped while waiting. The 10 s limit
    // turns a hung task into a failed check instead of a blocked run.
    while (!task.isFinished() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return task.isFinished();
  }
  // The seeded turn has two targets, so load() alone brings the choice and no manifest; that comes
  // with selectTarget(). Tests that need spans or contents start here.
  void openChosenTarget() {
    auto load = state_->load();
    QVERIFY(finished(load));
    QCOMPARE(state_->targets().size(), 2);
    auto select = state_->selectTarget("a_writer");
    QVERIFY(finished(select));
    QVERIFY2(!state_->error(), qPrintable(state_->error().value_or(QString())));
    QVERIFY(state_->manifest());
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>(seed());
    QVERIFY(svc_->isRunning());
    // The login goes over HTTP first because the socket connection takes its access token from
    // `auth`, which must be filled before startConnection().
    const auto login = svc_->request("POST", QStringLiteral("/v1/auth/login"),
                                     Json{{"account", DevService::alice().username.toStdString()},
                                          {"password", DevService::alice().password.toStdString()},
                                          {"device_id", "test-device"},
                                          {"platform", "linux"}});
    h_ = std::make_unique<ImHarness>(false);
    h_->auth->token = QString::fromStdString(login.data().value("access_token", ""));
    h_->im->startConnection(svc_->wsUrl().toString());
    // Connecting is asynchronous; the state sends its requests through this connection, so it is
    // made once the login on the socket is through.
    QTRY_VERIFY_WITH_TIMEOUT(h_->im->isAuthenticated(), 10000);
    state_ = std::make_unique<AuditDetailState>(h_->im.get(), "s_writer", "700001");
  }
  // Reverse order of init(): the state was given a raw pointer to the harness's service, and the
  // harness is connected to svc_.
  void cleanup() {
    state_.reset();
    h_.reset();
    svc_.reset();
  }

  void theSeededTurnLoadsWithAllItsSpans() {
    openChosenTarget();
    QCOMPARE(state_->revision().value_or(0), qint64(2));
    // The first page came with selectTarget(). At 50 a page, 120 spans make pages of 50, 50 and
    // 20, hence two more loads and three frames in total.
    QCOMPARE(state_->spans().size(), 50);
    QVERIFY(state_->hasMore());
    auto second = state_->loadMoreSpans();
    QVERIFY(finished(second));
    auto third = state_->loadMoreSpans();
    QVERIFY(finished(third));
    QCOMPARE(state_->spans().size(), 120);
    QVERIFY(!state_->hasMore());
    QCOMPARE(framesReceived("audit_list_spans"), 3);
    const Json pages = svc_->receivedFrames("audit_list_spans");
    for (const Json& page : pages)
      QCOMPARE(page["frame"]["payload"]["limit"], Json(50));
    // The header opens the report and the contents close it, so both are read by position.
    const auto report = state_->buildReport();
    QCOMPARE(report[0].header.providerLabel, QStringLiteral("Claude"));
    QCOMPARE(report[0].header.turnDurationMs.value_or(0), qint64(48200));
    QCOMPARE(report.last().contentRefs.size(), 2);
  }

  void thePromptComesInThreeChunks() {
    openChosenTarget();
    auto full = state_->loadFullContent("c_demo_prompt", {});
    QVERIFY(finished(full));
    QVERIFY2(full.result()->ok(), qPrintable(full.result()->error));
    // Chunks of at most 131072 bytes give 131072 + 131072 + 37856 = 300000. size() counts UTF-16
    // units, which equal bytes here because the prompt is ASCII.
    QCOMPARE(full.result()->value->size(), 300000);
    QCOMPARE(framesReceived("audit_get_content_chunk"), 3);
    for (const Json& chunk : svc_->receivedFrames("audit_get_content_chunk"))
      QCOMPARE(chunk["frame"]["payload"]["max_bytes"], Json(131072));
    // Non-ASCII text ends its chunks on character boundaries and counts UTF-8 bytes.
    auto reply = state_->loadFullContent("c_demo_reply", {});
    QVERIFY(finished(reply));
    QVERIFY2(reply.result()->ok(), qPrintable(reply.result()->error));
    QCOMPARE(qint64(reply.result()->value->toUtf8().size()),
             state_->contentLoad("c_demo_reply").loadedBytes);
  }

  void aMalformedChunkFails() {
    openChosenTarget();
    // The range 5 to 8 fits the three bytes of "abc" and lies within the total, so the one thing
    // wrong is its start: a first chunk has to begin at 0.
    QVERIFY(svc_->scriptSocketReply("audit_get_content_chunk",
                                    Json{{"cmd", "audit_get_content_chunk_resp"},
                                         {"payload",
                                          {{"result",
                                            {{"value", "abc"},
                                             {"next_cursor", "3"},
                                             {"byte_start", 5},
                                             {"byte_end", 8},
                                             {"total_bytes", 300000}}}}}}));
    QSignalSpy snacks(state_.get(), &AuditDetailState::snackRequested);
    auto load = state_->loadContentChunk("c_demo_prompt");
    QVERIFY(finished(load));
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(snacks[0][0].toString(),
             yorb::i18n::tr(u"chat_audit_detail_content_load_failed",
                            {{"error", yorb::i18n::tr(u"chat_audit_detail_response_malformed")}}));
    // The refused text adds nothing to the content, and the loading flag is cleared although the
    // load failed.
    QCOMPARE(state_->contentLoad("c_demo_prompt").loadedBytes, qint64(0));
    QVERIFY(!state_->contentLoad("c_demo_prompt").loading);
  }

  void aSilentServiceTimesOut() {
    openChosenTarget();
    QVERIFY(svc_->stallSocketCommand("audit_get_content_chunk"));
    auto full = state_->loadFullContent("c_demo_prompt", {});
    // The clock moves after the service has the frame, so the 15 s run against a request that is
    // really under way.
    QTRY_COMPARE_WITH_TIMEOUT(framesReceived("audit_get_content_chunk"), 1, 10000);
    h_->clock->advance(15000);
    QVERIFY(finished(full));
    QCOMPARE(full.result()->error, yorb::i18n::tr(u"chat_audit_detail_request_timeout"));
    // A request that timed out must not leave its entry behind among the pending ones.
    QVERIFY(h_->im->state().requests.audit.isEmpty());
  }

  void twoQuickLoadsSendOneRequest() {
    openChosenTarget();
    auto first = state_->loadContentChunk("c_demo_prompt");
    // Starts while the first load is still in flight, so one reply has to finish both tasks. A
    // single chunk load asks for 32768 bytes, not the 131072 of a full load.
    auto second = state_->loadContentChunk("c_demo_prompt");
    QVERIFY(finished(first) && finished(second));
    QCOMPARE(framesReceived("audit_get_content_chunk"), 1);
    QCOMPARE(state_->contentLoad("c_demo_prompt").loadedBytes, qint64(32768));
  }

  void anotherUsersTurnHasNoAudit() {
    // Message 999 is not in the seed. The check stops at the error code, as the text after it is
    // the service's own.
    AuditDetailState stranger(h_->im.get(), "s_writer", "999");
    auto load = stranger.load();
    QVERIFY(finished(load));
    QVERIFY(stranger.error().value_or(QString()).startsWith(QStringLiteral("AUDIT_NOT_FOUND: ")));
  }
};

// The .moc include below belongs to this: a Q_OBJECT class defined in a .cpp file gets its
// meta-object code from there.
YORB_TEST(AuditDetailDevServiceTest)
#include "AuditDetailDevServiceTest.moc"
