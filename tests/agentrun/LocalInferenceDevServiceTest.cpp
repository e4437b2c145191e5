// The local inference relay against the local service stand-in and a model server on loopback:
// a message to the local agent answered by the model into the open chat and relayed to the
// service in gapless chunks and a finish; an unanswered start; a sign-out in the middle of a run.
#include "FakeModelServer.h"
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"

#include "agentrun/LocalInferenceRelay.h"
#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "im/messages/StreamingTextStore.h"
#include "im/sessions/SessionService.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::im::ImService;
using yorb::im::StreamingTextStore;
using yorb::store::LocalDb;

namespace {

// alice talks with the local agent.
QByteArray seed() {
  return DevService::seedWithSession(Json{{"session_id", "s_local"},
                                          {"type", "private"},
                                          {"peer_id", "a_local"},
                                          {"peer_type", 2},
                                          {"peer_nickname", "Local"},
                                          {"updated_at", 1766200000000}});
}

} // namespace

// Real sockets on loopback carry the frames and the model's answer, while timers run on the fake
// clock, so a test has to wait for the one and advance the other. A message goes through
// sendText(), the run it sets off shows in hasLocalInferenceRun(), and relays() and startFrames()
// tell what reached the service. The members taken from chat_ are set in init() and used until
// cleanup().
class LocalInferenceDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;

  // What the outbox stores and sends for a text message.
  bool sendText(const std::string& clientId, const std::string& text) {
    // The client id ties the stored row to the frame: it is the client_msg_id in both, and the
    // row's temporary msg_id is built from it.
    const Json stub{{"msg_id", "temp_" + clientId},
                    {"session_id", "s_local"},
                    {"sender_id", "1001"},
                    {"sender_type", 1},
                    {"msg_type", 1},
                    {"content", text},
                    {"client_msg_id", clientId},
                    {"local_seq", clientId},
                    {"status", "sending"},
                    {"created_at", clock_->nowMs()}};
    // The row is stored before the frame is sent, so it is there by the time anything comes back
    // for it. If storing fails, nothing is sent and the caller sees false.
    const auto stored = awaitTask(LocalDb::batchInsertMessages({stub}));
    if (!stored || !stored->ok()) return false;
    return im_->send(Json{{"cmd", "send_msg"},
                          {"seq", 11},
                          {"payload",
                           {{"session_id", "s_local"},
                            {"client_msg_id", clientId},
                            {"msg_type", 1},
                            {"content", text}}}},
                     true);
  }
  Json relays() {
    // Each call asks the service again, so a loop over this sees progress and a test that needs
    // one fixed state keeps a copy.
    return svc_->request("GET", "/_control/local_inference/relays").data()["relays"];
  }
  int startFrames() {
    return int(svc_->receivedFrames(QStringLiteral("relay_local_stream_start")).size());
  }
  QString shownText(const QString& id) const {
    // A missing row gives a marker text, so it cannot be mistaken for a message that is still
    // empty.
    const qsizetype row = im_->openMessages().indexOfMsgId(id);
    return row < 0 ? QStringLiteral("<none>") : im_->openMessages().at(row).content;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(chat_.start(seed()), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    clock_ = chat_.clock;
    auth_ = chat_.auth;
    // The scheduler of the text store is static and not part of chat_, so it has to be set for
    // every test and taken back in cleanup().
    StreamingTextStore::setScheduler(clock_);
    chat_.addSessionService();
    im_ = chat_.putChatService();
    QVERIFY(chat_.signInAndConnect());
    // The session arrives some time after the connection is up, and the tests send to it at once.
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_local")).has_value(), 10000);
  }

  void cleanup() {
    // The chat is stopped first, so nothing is still running when the text store loses its clock.
    chat_.stop();
    im_ = nullptr;
    StreamingTextStore::setScheduler(nullptr);
  }

  void theModelAnswersIntoTheOpenChatAndTheServiceGetsEveryChunk() {
    FakeModelServer model;
    model.script.pieceDelayMs = 5;
    for (const char* piece : {"Local ", "models ", "answer ", "here."})
      model.script.pieces << FakeModelServer::deltaLine(QString::fromUtf8(piece));
    // The service must know the model's endpoint before the message is sent, since the message is
    // what starts the run.
    QVERIFY(svc_->request("POST", "/_control/local_inference",
                          Json{{"endpoint", model.endpoint().toStdString()}})
                .ok());
    // shownText() reads the open chat, so the session has to be the current one for the answer to
    // appear there.
    im_->state().messages.currentSessionId = QStringLiteral("s_local");
    QVERIFY(sendText("c-1", "hello"));
    QTRY_COMPARE_WITH_TIMEOUT(model.requests.size(), std::size_t(1), 10000);
    const Json context = model.requests.front().body["messages"];
    // The context is compared whole: the new message must be in it once, with no other entry
    // beside it.
    QVERIFY2(context == Json::array({{{"role", "user"}, {"content", "hello"}}}),
             context.dump().c_str());
    // The chunk timer runs on the fake clock: a flush every 50 ms while the answer streams.
    QElapsedTimer waited;
    waited.start();
    // final_content stays null until the finish arrives. The test for an empty list comes first
    // because there is no relay to index before that.
    while (relays().empty() || relays()[0]["final_content"].is_null()) {
      QVERIFY(waited.elapsed() < 10000);
      // The clock step lets a flush fall due, and the short real wait lets the sockets move;
      // neither alone would bring the loop to its end.
      clock_->advance(yorb::agentrun::LocalInferenceRelay::kChunkFlushMs);
      QTest::qWait(5);
    }
    const Json relay = relays()[0];
    QCOMPARE(relay["final_content"], Json("Local models answer here."));
    QCOMPARE(relay["text"], Json("Local models answer here."));
    const Json seqs = relay["chunk_seqs"];
    // Without this check an empty list would pass the loop below.
    QVERIFY(!seqs.empty());
    // How many chunks there are depends on timing, so only the numbering is checked: it starts at
    // 1 and has no gap or repeat.
    for (std::size_t i = 0; i < seqs.size(); ++i)
      QCOMPARE(seqs[i], Json(i + 1));
    // The id comes from the service's record, which shows that the relay and the open chat speak
    // of the same message.
    const QString replyId = QString::fromStdString(relay["msg_id"].get<std::string>());
    QCOMPARE(shownText(replyId), QStringLiteral("Local models answer here."));
  }

  void anUnansweredStartEndsAfterThreeFrames() {
    // The service receives the start but does not answer it, so the frame is repeated every 3000
    // ms: at 0, 3000 and 6000, and the run is given up at 9000.
    QVERIFY(svc_->stallSocketCommand(QStringLiteral("relay_local_stream_start")));
    QVERIFY(sendText("c-2", "anyone?"));
    // Each frame must have arrived before the clock moves on, so that every count belongs to one
    // step.
    QTRY_COMPARE_WITH_TIMEOUT(startFrames(), 1, 10000);
    clock_->advance(3000);
    QTRY_COMPARE_WITH_TIMEOUT(startFrames(), 2, 10000);
    clock_->advance(3000);
    QTRY_COMPARE_WITH_TIMEOUT(startFrames(), 3, 10000);
    // The third frame gets its full 3000 ms as well; the run is still there until they are over.
    QVERIFY(im_->hasLocalInferenceRun(QStringLiteral("s_local")));
    clock_->advance(3000);
    QVERIFY(!im_->hasLocalInferenceRun(QStringLiteral("s_local")));
    // Three more intervals pass, and the real wait after them gives a stray fourth frame time to
    // arrive.
    clock_->advance(9000);
    QTest::qWait(100);
    QCOMPARE(startFrames(), 3);
    // The same hint once more, as a late acknowledgement of a resend brings it: the run it named
    // has ended, and no second one starts for the same message.
    const Json first = svc_->receivedFrames(QStringLiteral("relay_local_stream_start"))[0]["frame"];
    // The ids are copied from the recorded start frame, so the hint names the very message whose
    // run has ended.
    im_->startLocalInference(Json{{"session_id", "s_local"},
                                  {"endpoint", "http://127.0.0.1:11434"},
                                  {"model_name", "local-model"},
                                  {"agent_id", first["payload"]["agent_id"]},
                                  {"trigger_msg_id", first["payload"]["trigger_msg_id"]}},
                             QString());
    QTest::qWait(100);
    QVERIFY(!im_->hasLocalInferenceRun(QStringLiteral("s_local")));
    QCOMPARE(startFrames(), 3);
  }

  void signingOutStopsTheRun() {
    FakeModelServer model;
    // The model leaves its response open, so the run cannot finish by itself before the sign-out.
    model.script.keepOpen = true;
    QVERIFY(svc_->request("POST", "/_control/local_inference",
                          Json{{"endpoint", model.endpoint().toStdString()}})
                .ok());
    QVERIFY(sendText("c-3", "hello"));
    // Waiting for the request places the sign-out after the model was called, with the answer
    // still outstanding.
    QTRY_COMPARE_WITH_TIMEOUT(model.requests.size(), std::size_t(1), 10000);
    QVERIFY(im_->hasLocalInferenceRun(QStringLiteral("s_local")));
    QVERIFY(awaitDone(im_->resetForLogout()));
    QVERIFY(!im_->hasLocalInferenceRun(QStringLiteral("s_local")));
    // Text and the end of the response come after the sign-out. Neither may reach the service as a
    // chunk or a finish.
    model.write(FakeModelServer::deltaLine(QStringLiteral("too late")));
    model.closeAll();
    QTest::qWait(200);
    // The real wait lets the late data arrive first; then 1000 ms on the clock cover twenty flush
    // intervals of 50 ms.
    clock_->advance(1000);
    QVERIFY(relays().empty());
  }
};

YORB_TEST(LocalInferenceDevServiceTest)
#include "LocalInferenceDevServiceTest.moc"
