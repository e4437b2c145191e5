// Pushed messages and streamed replies against the local service stand-in: a real AuthService
// signed in over REST, the chat socket on loopback, the chat service's timers on a fake clock.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"

#include "im/messages/ImSessionWindow.h"
#include "im/messages/StreamingTextStore.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

#include <algorithm>

#include <cstdint>
#include <limits>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::im::ImService;
using yorb::im::StreamingTextStore;
using yorb::store::LocalDb;

namespace {

// alice talks with bob and with the agent "a_writer".
QByteArray seed() {
  return DevService::seedWithSession(Json{{"session_id", "s_writer"},
                                          {"type", "private"},
                                          {"peer_id", "a_writer"},
                                          {"peer_type", 2},
                                          {"peer_nickname", "Writer"},
                                          {"updated_at", 1766200000000}});
}

Json storedMessage(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return nullptr;
  return *out->value();
}

} // namespace

class ImMessageDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;

  void openSession(const QString& id) {
    im_->state().messages.currentSessionId = id;
    im_->subscribeMessageChangeBus();
  }
  // The service's next push into alice's inbox; its message id.
  QString push(const char* cmd, const Json& message, int skip = 0) {
    const auto reply = svc_->request(
        "POST", QStringLiteral("/_control/messages/push"),
        Json{{"user_id", "1001"}, {"cmd", cmd}, {"message", message}, {"skip", skip}});
    const Json& data = reply.data();
    return data.is_object() ? QString::fromStdString(data.value("msg_id", std::string()))
                            : QString();
  }
  qsizetype rowOf(const QString& id) const { return im_->openMessages().indexOfMsgId(id); }
  qint64 typeOf(const QString& id) const {
    const qsizetype row = rowOf(id);
    return row < 0 ? -1 : im_->openMessages().at(row).msgType;
  }
  QString shownText(const QString& id) const {
    const qsizetype row = rowOf(id);
    return row < 0 ? QStringLiteral("<none>") : im_->openMessages().at(row).content;
  }
  QString preview(const QString& sessionId) const {
    const auto session = im_->findSession(sessionId);
    return session ? session->lastMessage : QString();
  }
  // The service on the seed, alice signed in and her sessions listed.
  void startChat() {
    QVERIFY2(chat_.start(seed()), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    clock_ = chat_.clock;
    auth_ = chat_.auth;
    chat_.addSessionService();
    im_ = chat_.putChatService();
    QVERIFY(chat_.signInAndConnect());
    // The sessions of the sign-in are listed before the test pushes into them.
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_writer")).has_value(), 10000);
  }
  // Sends `text` to the agent of "s_writer", whose reply is `answer`.
  void askTheAgent(const std::string& clientMsgId, const std::string& text,
                   const std::string& answer) {
    QCOMPARE(svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                           Json{{"text", answer}, {"delay_ms", 5}})
                 .status,
             200);
    const Json send{{"cmd", "send_msg"},
                    {"seq", 1},
                    {"payload",
                     {{"session_id", "s_writer"},
                      {"client_msg_id", clientMsgId},
                      {"msg_type", 1},
                      {"content", text}}}};
    QVERIFY(im_->send(send, true));
  }
  // The newest message of the open list when it is the agent's finished reply, else nothing.
  QString finishedReply() const {
    const auto& list = im_->openMessages();
    if (list.isEmpty() || list.last().msgType != 1 || list.last().senderId != u"a_writer")
      return {};
    return list.last().content;
  }
  QStringList pullsSince() const {
    QStringList out;
    for (const Json& entry : svc_->receivedFrames(QStringLiteral("pull_sync")))
      out << QString::fromStdString(entry["frame"]["payload"].value("last_inbox_seq", ""));
    return out;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() { startChat(); }

  void cleanup() {
    chat_.stop();
    im_ = nullptr;
  }

  void pushedMessagesEditsAndRevokesReachTheListAndThePreview() {
    openSession(QStringLiteral("s_alice_bob"));
    const Json message{{"session_id", "s_alice_bob"},
                       {"session_type", 1},
                       {"sender_id", "1002"},
                       {"sender_type", 1},
                       {"msg_type", 1},
                       {"content", "hi alice"}};
    const QString id = push("push_msg", message);
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(shownText(id), QStringLiteral("hi alice"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(preview(QStringLiteral("s_alice_bob")), QStringLiteral("hi alice"),
                              10000);
    QCOMPARE(storedMessage(id).value("content", ""), std::string("hi alice"));
    const qint64 cursor = im_->inboxSeqCursor();
    QVERIFY(cursor > DevService::alice().latestInboxSeq);
    // Both acknowledgements reached the service.
    QTRY_COMPARE_WITH_TIMEOUT(int(svc_->receivedFrames(QStringLiteral("push_ack")).size()), 2,
                              10000);

    Json edited = message;
    edited["msg_id"] = id.toStdString();
    edited["content"] = "hi alice, edited";
    push("push_edit", edited);
    QTRY_COMPARE_WITH_TIMEOUT(shownText(id), QStringLiteral("hi alice, edited"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(storedMessage(id).value("content", ""),
                              std::string("hi alice, edited"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(im_->inboxSeqCursor(), cursor + 1, 10000);

    push("push_revoke", Json{{"msg_id", id.toStdString()}, {"session_id", "s_alice_bob"}});
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(id) < 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(storedMessage(id).is_null(), 10000);
    // The cursor moves once the whole handler ended (after the preview refresh).
    QTRY_COMPARE_WITH_TIMEOUT(im_->inboxSeqCursor(), cursor + 2, 10000);

    // One number lost on the way: the next push asks for a pull from the cursor.
    const QString later = push("push_msg", message, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!storedMessage(later).is_null(), 10000);
    clock_->advance(2000);
    QTRY_VERIFY_WITH_TIMEOUT(pullsSince().contains(QString::number(cursor + 2)), 10000);
    QCOMPARE(im_->inboxSeqCursor(), cursor + 4);
  }

  // What a hostile or broken service may send; after it, ordinary traffic goes on from the same
  // cursor, and nothing the client keeps for a restart holds the forged number.
  void hostileNumbersMoveNoCursor_data() {
    QTest::addColumn<Json>("frame");
    const auto pushWithSeq = [](const Json& seq) {
      return Json{{"cmd", "push_msg"},
                  {"payload",
                   {{"msg_id", "770000150"},
                    {"session_id", "s_alice_bob"},
                    {"sender_id", "1002"},
                    {"msg_type", 1},
                    {"content", "x"},
                    {"created_at", 1766400000000},
                    {"inbox_seq", seq}}}};
    };
    QTest::newRow("push_msg, 2^63-1") << pushWithSeq(std::numeric_limits<qint64>::max());
    QTest::newRow("push_msg, 2^64-1") << pushWithSeq(std::numeric_limits<std::uint64_t>::max());
    QTest::newRow("push_msg, 1e30") << pushWithSeq(1e30);
    QTest::newRow("push_msg, 2^63-1 as text") << pushWithSeq("9223372036854775807");
    QTest::newRow("send_ack of an unknown client id")
        << Json{{"cmd", "send_ack"},
                {"payload",
                 {{"client_msg_id", "0b6e9d4c-0000-4000-8000-00000000dead"},
                  {"msg_id", "770000151"},
                  {"inbox_seq", 5000000000LL}}}};
    QTest::newRow("re_auth_ack, lifetime 2^63-1")
        << Json{{"cmd", "re_auth_ack"},
                {"payload", {{"code", 0}, {"expires_in", std::numeric_limits<qint64>::max()}}}};
  }

  void hostileNumbersMoveNoCursor() {
    QFETCH(Json, frame);
    // The cursor is resolved before the first pull; the store may hold earlier tests' messages.
    QTRY_VERIFY_WITH_TIMEOUT(!svc_->receivedFrames(QStringLiteral("pull_sync")).empty(), 10000);
    const qint64 cursor = im_->inboxSeqCursor();
    const qint64 ahead = cursor - DevService::alice().latestInboxSeq;
    QVERIFY(ahead >= 0);
    QCOMPARE(svc_->injectFrame(frame, DevService::alice().id), 1);

    // The service's next number is the cursor's next.
    const QString id = push("push_msg",
                            Json{{"session_id", "s_alice_bob"},
                                 {"sender_id", "1002"},
                                 {"msg_type", 1},
                                 {"content", "after the forged frame"}},
                            int(ahead));
    QVERIFY(!id.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!storedMessage(id).is_null(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(im_->inboxSeqCursor(), cursor + 1, 10000);
    // What a restart resolves the cursor from.
    QTRY_COMPARE_WITH_TIMEOUT(
        im_->preferences()->getInt(QStringLiteral("inbox_seq_cursor_1001")).value_or(-1),
        cursor + 1, 10000);
    const auto localMax = awaitTask(LocalDb::getMaxInboxSeq());
    QVERIFY(localMax && localMax->ok());
    QCOMPARE(localMax->value(), cursor + 1);
    // A number lost on the way is asked for from the kept cursor.
    const QString later = push("push_msg",
                               Json{{"session_id", "s_alice_bob"},
                                    {"sender_id", "1002"},
                                    {"msg_type", 1},
                                    {"content", "one more"}},
                               1);
    QTRY_VERIFY_WITH_TIMEOUT(!storedMessage(later).is_null(), 10000);
    clock_->advance(2000);
    QTRY_VERIFY_WITH_TIMEOUT(pullsSince().contains(QString::number(cursor + 1)), 10000);
    // A token lifetime from the service stays a time.
    const std::optional<qint64> expiry = auth_->accessExpiresAtMs();
    QVERIFY(expiry && *expiry > QDateTime::currentMSecsSinceEpoch());
    QVERIFY(*expiry < QDateTime::currentMSecsSinceEpoch() + 400LL * 24 * 3600 * 1000);
  }

  // Text the client cannot use: refused or reported without a word of its content, and the
  // socket goes on.
  void unusableFramesLeaveNoContentBehind() {
    QTRY_VERIFY_WITH_TIMEOUT(!svc_->receivedFrames(QStringLiteral("pull_sync")).empty(), 10000);
    LogCapture log;
    const QString alice = DevService::alice().id;
    QCOMPARE(svc_->injectText(QStringLiteral("{\"cmd\":\"push_msg\",\"payload\":{\"content\""
                                             ":\"private words"),
                              alice),
             1);
    Json huge{{"cmd", "push_msg"},
              {"payload",
               {{"msg_id", "770000160"},
                {"session_id", "s_alice_bob"},
                {"sender_id", "1002"},
                {"msg_type", 1},
                {"content", std::string(9 * 1024 * 1024, 'y')},
                {"inbox_seq", im_->inboxSeqCursor() + 1}}}};
    QCOMPARE(svc_->injectFrame(huge, alice), 1);
    const QString id = push("push_msg", Json{{"session_id", "s_alice_bob"},
                                             {"sender_id", "1002"},
                                             {"msg_type", 1},
                                             {"content", "still here"}});
    QTRY_VERIFY_WITH_TIMEOUT(!storedMessage(id).is_null(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Frame refused")), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(log.matching(QStringLiteral("❌ Parse error: ")).size(), 1, 10000);
    QVERIFY(storedMessage(QStringLiteral("770000160")).is_null());
    QCOMPARE(log.matching(QStringLiteral("private words")), QStringList());
  }

  void theAgentsStreamedReplyGrowsThenEndsStored() {
    const QString text = QStringLiteral("Streaming works, one small chunk after another.");
    QCOMPARE(svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                           Json{{"text", text.toStdString()}, {"chunk_chars", 4}, {"delay_ms", 40}})
                 .status,
             200);
    openSession(QStringLiteral("s_writer"));
    const Json send{{"cmd", "send_msg"},
                    {"seq", 1},
                    {"payload",
                     {{"session_id", "s_writer"},
                      {"client_msg_id", "9d2f5a8e-0000-4000-8000-000000000001"},
                      {"msg_type", 1},
                      {"content", "stream me something"}}}};
    QVERIFY(im_->send(send, true));

    // The placeholder shows from the first chunk.
    QTRY_VERIFY_WITH_TIMEOUT(
        !im_->openMessages().isEmpty() && im_->openMessages().last().msgType == 4, 10000);
    const QString id = im_->openMessages().last().msgId;
    QStringList seen;
    const auto live = StreamingTextStore::liveText(id);
    QObject::connect(live.get(), &yorb::im::StreamingLiveText::valueChanged,
                     [&seen](const QString& value) { seen << value; });

    QTRY_COMPARE_WITH_TIMEOUT(shownText(id), text, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(typeOf(id), qint64(1), 10000);
    // The reply is one message, whatever else the service's history hands back.
    const auto& open = im_->openMessages().items();
    QCOMPARE(std::count_if(open.cbegin(), open.cend(),
                           [&](const auto& m) { return m.msgId == id || m.content == text; }),
             1);
    const Json row = storedMessage(id);
    QCOMPARE(QString::fromStdString(row.value("content", "")), text);
    QCOMPARE(row.value("status", ""), std::string("success"));
    QCOMPARE(row.value("sender_type", 0), 2);
    QCOMPARE(row.value("sender_id", ""), std::string("a_writer"));
    QTRY_COMPARE_WITH_TIMEOUT(preview(QStringLiteral("s_writer")), text, 10000);
    // The live text grew in steps, each a longer start of the reply, and ended with all of it.
    QVERIFY2(seen.size() >= 2, qPrintable(seen.join(u'|')));
    for (qsizetype i = 0; i < seen.size(); ++i) {
      QVERIFY(text.startsWith(seen.at(i)));
      if (i > 0) QVERIFY(seen.at(i).size() > seen.at(i - 1).size());
    }
    QCOMPARE(seen.last(), text);
    QVERIFY(live->isClosed());
  }

  // The store keeps the chat while the service is launched anew (as a demo profile across runs
  // of the stand-in): the agent's next reply streams into the window read from the store, after
  // the stored one.
  void aReplyAfterTheServiceIsLaunchedAnewShows() {
    const QString sid = QStringLiteral("s_writer");
    openSession(sid);
    askTheAgent("9d2f5a8e-0000-4000-8000-000000000011", "first question", "First answer.");
    QTRY_COMPARE_WITH_TIMEOUT(finishedReply(), QStringLiteral("First answer."), 10000);
    const QString first = im_->openMessages().last().msgId;
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(storedMessage(first).value("content", "")),
                              QStringLiteral("First answer."), 10000);

    chat_.stop();
    startChat();
    if (QTest::currentTestFailed()) return;
    im_->_enterSessionImpl(sid, 0);
    const auto* window = im_->part<yorb::im::ImSessionWindow>();
    QVERIFY(chat_.runUntil([&] { return rowOf(first) >= 0 && window->loadsInFlight() == 0; }));
    askTheAgent("9d2f5a8e-0000-4000-8000-000000000012", "second question", "Second answer.");
    QVERIFY(chat_.runUntil([&] { return finishedReply() == u"Second answer."; }));
    QCOMPARE(shownText(first), QStringLiteral("First answer."));
    QVERIFY(rowOf(first) < im_->openMessages().size() - 1);
  }
};

YORB_TEST(ImMessageDevServiceTest)
#include "ImMessageDevServiceTest.moc"
