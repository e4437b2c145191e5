// The agent's queue against the local service stand-in: messages sent while the demo agent
// answers wait in its queue in order; hold, edit, reorder, cancel and clear change the stand-in's
// queue and the local one; a hold the service leaves unanswered times out after 5 s (fake clock)
// and the client asks for the queue again.
#include "DevService.h"
#include "ImTestSupport.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "im/connection/ImFrameSender.h"
#include "records/agentrun/AgentQueueEvent.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::agentrun::AgentQueueEvent;

namespace {

// One private session with the agent a_writer exists from the start, so the test can send into it
// right after login.
QByteArray seed() {
  return DevService::seedWithSession(Json{{"session_id", "s_writer"},
                                          {"type", "private"},
                                          {"peer_id", "a_writer"},
                                          {"peer_type", 2},
                                          {"updated_at", 1766200000000}});
}

// The same id is written out in seed() and send(); the three must agree.
const QString kSession = QStringLiteral("s_writer");

} // namespace

class AgentQueueDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  // Declared after the service, so that it is also destroyed before it if cleanup did not run.
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  QList<AgentQueueEvent> local() { return im().queueEventsForSession(kSession); }
  // "content@position" of the waiting events, in the local order.
  QStringList waiting() {
    QStringList out;
    for (const AgentQueueEvent& e : local())
      if (e.state == u"queued") out << QStringLiteral("%1@%2").arg(e.content).arg(e.queuePosition);
    return out;
  }
  // The test knows its messages by text only, while the queue calls want event ids. Returns an
  // empty id when nothing matches, and an edit changes the text, so an id has to be fetched before
  // its event is edited.
  QString idOf(const QString& content) {
    for (const AgentQueueEvent& e : local())
      if (e.content == content) return e.eventId;
    return {};
  }
  void send(const std::string& clientId, const std::string& text) {
    const Json payload{{"session_id", "s_writer"},
                       {"client_msg_id", clientId},
                       {"msg_type", 1},
                       {"content", text}};
    QVERIFY(im().send(yorb::im::makeFrame(QStringLiteral("send_msg"), 7, payload), true));
  }
  qsizetype framesReceived(const QString& cmd) {
    const Json frames =
        svc_->request("GET", QStringLiteral("/_control/socket/frames?cmd=") + cmd).data();
    return frames.is_array() ? qsizetype(frames.size()) : -1;
  }
  // The stand-in's own queue, through a fresh snapshot.
  QStringList serviceOrder() {
    // The snapshot replaces the local queue, so after the wait the local order is the service's
    // order.
    im().requestQueueSnapshot(kSession);
    QTest::qWait(300);
    return waiting();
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
    // The token from the login must be in place before the connection starts, since the socket
    // authenticates with it.
    h_->auth->token = QString::fromStdString(login.data().value("access_token", ""));
    im().startConnection(svc_->wsUrl().toString());
    QTRY_VERIFY_WITH_TIMEOUT(im().isAuthenticated(), 10000);
  }
  void cleanup() {
    // The client is taken down while the service still runs, and the database is left last.
    h_.reset();
    svc_.reset();
    awaitTask(yorb::store::LocalDb::switchUser(std::nullopt));
  }

  // One continuous scenario: each step works on the queue that the step before it left behind.
  void theQueueFollowsTheService() {
    // A slow answer, so that the next messages wait.
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                  Json{{"text", "slow"}, {"chunk_chars", 50}, {"delay_ms", 4000}});
    send("q-0", "first");
    // The first message must be running before the others go out; only then do they queue behind
    // it as 1, 2 and 3.
    QTRY_VERIFY_WITH_TIMEOUT(!local().isEmpty() && local().at(0).state == u"running", 10000);
    send("q-1", "one");
    send("q-2", "two");
    send("q-3", "three");
    QTRY_COMPARE_WITH_TIMEOUT(waiting(), (QStringList{"one@1", "two@2", "three@3"}), 10000);
    // The running turn comes last.
    QCOMPARE(local().last().state, QStringLiteral("running"));

    const QString one = idOf(QStringLiteral("one"));
    // This hold is answered by the service, in contrast to the scripted silence further down.
    auto hold = im().setEventHold(kSession, one, true, QStringLiteral("manual"));
    const auto held = awaitTask(hold);
    QVERIFY(held && held->ok && held->held);
    QVERIFY(local().at(0).held);

    auto edit = im().editQueuedEvent(kSession, one, QStringLiteral("one, edited"));
    const auto edited = awaitTask(edit);
    QVERIFY(edited && edited->ok);
    // The edit changes the text only: the event keeps its place 1.
    QTRY_COMPARE_WITH_TIMEOUT(waiting().value(0), QStringLiteral("one, edited@1"), 5000);

    const QString two = idOf(QStringLiteral("two"));
    const QString three = idOf(QStringLiteral("three"));
    // Only "three" and "one" are named; "two", left out of the list, falls in behind them at place
    // 3.
    im().reorderQueue(kSession, {three, one});
    // Compared without waiting, since the local queue is reordered at once. The next line then
    // confirms that the service holds the same order.
    QCOMPARE(waiting(), (QStringList{"three@1", "one, edited@2", "two@3"}));
    QCOMPARE(serviceOrder(), (QStringList{"three@1", "one, edited@2", "two@3"}));

    // The id alone is enough to cancel; the other fields stay at their defaults.
    AgentQueueEvent cancel;
    cancel.eventId = two;
    im().cancelQueuedEvent(kSession, cancel);
    QTRY_COMPARE_WITH_TIMEOUT(waiting(), (QStringList{"three@1", "one, edited@2"}), 5000);

    // A hold the service does not answer: timed out after 5 s, then the queue is asked again.
    svc_->request("POST", QStringLiteral("/_control/socket/script"),
                  Json{{"cmd", "event_hold"}, {"reply", nullptr}});
    // Counted beforehand, because the snapshots requested earlier in the test are included in the
    // total.
    const qsizetype queries = framesReceived(QStringLiteral("queue_snapshot_query"));
    auto silent = im().setEventHold(kSession, three, true, QStringLiteral("manual"));
    // Real time for the hold to reach the service, before the fake clock moves.
    QTest::qWait(300);
    // 4999 ms leaves the call open, and 1 ms more reaches the 5000 ms limit and finishes it.
    h_->clock->advance(4999);
    QVERIFY(!silent.isFinished());
    h_->clock->advance(1);
    QVERIFY(silent.isFinished());
    QVERIFY(silent.result()->timedOut);
    // Exactly one new query: the timeout asks for the queue once.
    QTRY_COMPARE_WITH_TIMEOUT(framesReceived(QStringLiteral("queue_snapshot_query")), queries + 1,
                              5000);
    // The service's snapshot replaces the local hold mark.
    QTRY_VERIFY_WITH_TIMEOUT(!local().isEmpty() && !local().at(0).held, 5000);

    im().clearQueue(kSession);
    // An emptied queue loses its entry in the map altogether, rather than keeping an empty list.
    QTRY_VERIFY_WITH_TIMEOUT(!im().agentQueues().contains(kSession), 5000);
    QVERIFY(serviceOrder().isEmpty());
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"), Json::object());
  }
};

YORB_TEST(AgentQueueDevServiceTest)
#include "AgentQueueDevServiceTest.moc"
