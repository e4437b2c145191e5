// Every timed interval of the chat service lasts its length when the wall clock is set an hour
// back or forward inside it: each is started through its owner, the wall clock jumps, and the
// interval is checked one millisecond before its end and at its end.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "im/messages/ImSessionWindow.h"
#include "im/messages/OutboxRules.h"
#include "im/sessions/ImSessionReads.h"
#include "im/sessions/ImSessionSync.h"

#include <QtTest/QtTest>

#include <functional>

using namespace yorb::test;
using yorb::store::LocalDb;

class ImWallClockJumpTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<SessionHarness> h_;
  std::unique_ptr<LogCapture> log_;

  yorb::im::ImService& im() { return h_->im(); }
  yorb::im::ImSessionState& sessions() { return im().state().sessions; }
  FakeImScheduler& clock() { return h_->clock(); }
  int listReads() { return h_->requestCount(QStringLiteral("/sessions/list")); }
  bool connect() {
    if (!h_->chat.connectAndAuthenticate()) return false;
    // No pong ever comes from the scripted socket: keep the silence check from closing it.
    h_->chat.connection().lastPongAtMs = 0;
    return true;
  }

  // An interval under way: it ends `lengthMs` after `startedAt` (monotonic), and `running` tells
  // whether it still lasts (it may act, as a caller of the owner would).
  struct Interval {
    qint64 startedAt = 0;
    qint64 lengthMs = 0;
    std::function<bool()> running;
  };

  Interval start(const QString& name) {
    const qint64 at = clock().monotonicMs();
    if (name == u"outbox acknowledgement") {
      if (!connect()) return {};
      if (!awaitDone(im().sendMessage(QStringLiteral("hi"), QStringLiteral("s"), {}))) return {};
      return {at, yorb::im::kSendAckTimeoutMs, [this] {
                return log_->count(QStringLiteral("⚠️ send_ack timeout client_msg_id=")) == 0;
              }};
    }
    if (name == u"read receipt resend") {
      if (!connect()) return {};
      if (!awaitDone(im().queueSessionRead(QStringLiteral("s"), QStringLiteral("42")))) return {};
      const qint64 jitter = at % yorb::im::kReadResendJitterModuloMs;
      return {at, yorb::im::kReadResendFirstMs + jitter,
              [this] { return h_->chat.record().sent("session_read").size() == 1; }};
    }
    if (name == u"session page gap") {
      sessions().sessionPagesHaveMore = true;
      sessions().nextSessionPageOffset = 40;
      h_->answer(QStringLiteral("/sessions/list"),
                 listReply(Json::array({wireSession("more", 5)}), true));
      if (!awaitTask(im().loadMoreSessions()).value_or(false)) return {};
      return {at, yorb::im::kSessionPageGapMs, [this] {
                awaitTask(im().loadMoreSessions());
                return listReads() == 1;
              }};
    }
    if (name == u"session sync freshness") {
      const auto synced = awaitTask(im().requestSessionSync(true, false));
      if (!synced || !synced->ok()) return {};
      return {at, yorb::im::kSessionSyncFreshMs, [this] {
                awaitTask(im().requestSessionSync(false, false));
                return listReads() == 1;
              }};
    }
    if (name == u"quiet after entering a session") {
      im()._enterSessionImpl(QStringLiteral("s"), 0);
      clock().advance(0);
      // The first window's load counts as busy too; only the quiet is timed here.
      const auto& window = *im().part<yorb::im::ImSessionWindow>();
      if (!QTest::qWaitFor([&window] { return window.loadsInFlight() == 0; }, 10000)) return {};
      return {at, yorb::im::kEnterQuietMs, [this] { return im().isSessionSyncBusy(); }};
    }
    // An agent's run record, sent by the service just now.
    im().applyAgentOutputStatus(Json{{"session_id", "s"},
                                     {"state", "running"},
                                     {"run_id", "r1"},
                                     {"dispatch_generation", 1},
                                     {"updated_at", clock().nowMs()}});
    return {at, 90000, [this] { return im().agentOutputState(QStringLiteral("s")).has_value(); }};
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    yorb::core::Preferences::resetForTesting();
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<SessionHarness>();
    QVERIFY2(h_->ready(), qPrintable(h_->service.errorString()));
    sessions().deletedSessionsLoaded = true;
    sessions().revokedSessionsLoaded = true;
    im().state().sessions.knownSessionTypes.insert(QStringLiteral("s"), QStringLiteral("private"));
    log_ = std::make_unique<LogCapture>();
  }
  void cleanup() {
    log_.reset();
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void intervalsLastTheirLengthWhateverTheWallClock_data() {
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint64>("wallClockJumpMs");
    for (const char* interval :
         {"outbox acknowledgement", "read receipt resend", "session page gap",
          "session sync freshness", "quiet after entering a session", "agent run record"}) {
      QTest::addRow("%s, wall clock set back an hour", interval) << interval << qint64(-3600000);
      QTest::addRow("%s, wall clock set forward an hour", interval) << interval << qint64(3600000);
    }
  }
  void intervalsLastTheirLengthWhateverTheWallClock() {
    QFETCH(QString, interval);
    QFETCH(qint64, wallClockJumpMs);
    const Interval under = start(interval);
    QVERIFY2(under.running, "the interval did not start");
    QVERIFY(under.running());
    clock().shiftWallClock(wallClockJumpMs);
    clock().advance(under.startedAt + under.lengthMs - 1 - clock().monotonicMs());
    QCoreApplication::processEvents();
    QVERIFY(under.running());
    clock().advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(!under.running(), 5000);
  }
};

YORB_TEST(ImWallClockJumpTest)
#include "ImWallClockJumpTest.moc"
