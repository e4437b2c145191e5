/*
 * Drives QrLoginController through the life of a login code: creation, status polls, expiry,
 * refresh and the final exchange. The controller gets its replies from a scripted service and its
 * time from a fake timer source, so polls happen only when a test activates, refreshes or advances
 * the clock. Replies queued beforehand are consumed within the call that triggers them, and the
 * tests check the result directly. With an empty queue the request stays open until the test
 * answers it, which is how late replies are produced. Only the exchange test uses a real network
 * request and real waiting.
 */
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "auth/QrLoginController.h"
#include "auth/QrLoginService.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "startup/AuthSessionWiring.h"

#include <QTcpServer>
#include <QtTest/QtTest>

#include <deque>

using namespace yorb;
using namespace yorb::auth;
using CreateReply = http::ApiResult<QrCreateResult>;
using StatusReply = http::ApiResult<QrStatusResult>;

namespace {

CreateReply created(const QString& id, qint64 expiresIn = 120, qint64 intervalMs = 1000) {
  QrCreateResult r;
  r.qrSessionId = id;
  r.qrText = QStringLiteral("yorb://auth/qr-login?sid=") + id;
  r.pollToken = QStringLiteral("poll-") + id;
  r.expiresIn = expiresIn;
  r.pollIntervalMs = intervalMs;
  return CreateReply::ok(r);
}

StatusReply status(const QString& word, qint64 expiresIn = 60,
                   std::optional<QString> scanner = std::nullopt) {
  return StatusReply::ok(QrStatusResult{word, expiresIn, std::move(scanner)});
}

// Without a message the controller has to supply its own fallback text.
StatusReply failed(const QString& message = {}) {
  return StatusReply::failure(message, http::kNoBusinessCode, 0);
}

// Answers from queues; a call with an empty queue waits until the test answers it.
class ScriptedQrService : public QrLoginService {
  Q_OBJECT
public:
  // Fill these before the call that should use them. Pushing here emits no signal, so it does not
  // wake a request that already waits; answerCreate() and answerStatus() do that.
  std::deque<CreateReply> creates;
  std::deque<StatusReply> statuses;
  QStringList statusSessions; // the session id of every status call
  // Counts only the open calls, while statusSessions also keeps the finished ones.
  int waitingStatuses = 0;

  core::Task<CreateReply> create() override {
    co_await core::bindTo(this);
    // A loop and not a single wait, because answerStatus() emits the same signal: after waking,
    // the queue may still be empty.
    while (creates.empty())
      co_await core::awaitSignal(this, &ScriptedQrService::answered);
    CreateReply reply = creates.front();
    creates.pop_front();
    co_return reply;
  }
  // The session id is taken by value, so the coroutine keeps its own copy while suspended.
  core::Task<StatusReply> status(QString sessionId, QString) override {
    co_await core::bindTo(this);
    // Recorded before any waiting, so a request still in flight already counts.
    statusSessions << sessionId;
    if (statuses.empty()) {
      // Tickets are handed out only to calls that find the queue empty, so a call served from the
      // queue does not use up a number. Waiting by ticket lets a test answer open calls in any
      // order.
      const quint64 ticket = nextTicket_++;
      ++waitingStatuses;
      while (!answers_.contains(ticket))
        co_await core::awaitSignal(this, &ScriptedQrService::answered);
      --waitingStatuses;
      co_return answers_.take(ticket);
    }
    StatusReply reply = statuses.front();
    statuses.pop_front();
    co_return reply;
  }
  // Answers the waiting status call that came `ticket`-th (from 0).
  void answerStatus(quint64 ticket, StatusReply reply) {
    answers_.insert(ticket, std::move(reply));
    Q_EMIT answered();
  }
  void answerCreate(CreateReply reply) {
    creates.push_back(std::move(reply));
    Q_EMIT answered();
  }

Q_SIGNALS:
  void answered();

private:
  QHash<quint64, StatusReply> answers_;
  quint64 nextTicket_ = 0;
};

// The system picks a free port, and the server stops listening when it is destroyed on return. A
// connection to that port is then normally refused at once, which gives a quick network error
// without leaving the machine.
quint16 closedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  return server.serverPort();
}

} // namespace

class QrLoginControllerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<core::ServiceRegistry> registry_;
  // Plain pointer to the service handed to registry_; valid until the registry is reset, and
  // replaced by init() for each run.
  ScriptedQrService* qr_ = nullptr;
  std::unique_ptr<test::FakeTimerSource> timers_;
  // Declared last and reset first, since it is built on references to the registry and the timers.
  std::unique_ptr<QrLoginController> controller_;

  QrLoginController& c() { return *controller_; }
  // Turns a missing message into an empty string, so the tests do not distinguish the two.
  QString message() const { return controller_->message().value_or(QString()); }

private Q_SLOTS:
  void init() {
    // With an empty table texts come back as their keys, which is why the tests compare with names
    // such as "login_qr_status_expired".
    i18n::setTranslationTable({});
    registry_ = std::make_unique<core::ServiceRegistry>();
    qr_ = new ScriptedQrService;
    registry_->put<QrLoginService>(qr_);
    timers_ = std::make_unique<test::FakeTimerSource>();
    controller_ = std::make_unique<QrLoginController>(*registry_, *timers_);
  }
  void cleanup() {
    controller_.reset();
    registry_.reset();
  }

  // The first poll goes out with the new code, the next ones every interval (1000 ms when the
  // service gives none).
  void pollCadence_data() {
    QTest::addColumn<qint64>("interval");
    QTest::addColumn<int>("period");
    QTest::newRow("none given") << qint64(0) << 1000;
    QTest::newRow("negative") << qint64(-20) << 1000;
    QTest::newRow("given") << qint64(250) << 250;
  }
  void pollCadence() {
    QFETCH(qint64, interval);
    QFETCH(int, period);
    qr_->creates.push_back(created(QStringLiteral("s1"), 120, interval));
    for (int i = 0; i < 4; ++i)
      qr_->statuses.push_back(status(QStringLiteral("pending_scan")));
    c().activate();
    QCOMPARE(c().qrText(), std::optional<QString>("yorb://auth/qr-login?sid=s1"));
    QCOMPARE(c().status(), std::optional<QString>("pending_scan"));
    QVERIFY(c().isPolling());
    QCOMPARE(qr_->statusSessions.size(), 1);
    // With a period of 250 the first poll comes at 0 ms, none by 249, the second at 250 and the
    // third at 500.
    timers_->advance(period - 1);
    QCOMPARE(qr_->statusSessions.size(), 1);
    timers_->advance(1);
    QCOMPARE(qr_->statusSessions.size(), 2);
    timers_->advance(period);
    QCOMPARE(qr_->statusSessions.size(), 3);
    // Shown and polling: activating again changes nothing.
    c().activate();
    // Still 1 after two activations: only one code was requested.
    QCOMPARE(c().generation(), quint64(1));
  }

  // Each status word and lifetime, as the first reply after a new code.
  void statusReplies_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<qint64>("expiresIn");
    QTest::addColumn<QString>("scanner");
    QTest::addColumn<bool>("polling");
    QTest::addColumn<QString>("message");
    QTest::newRow("waiting") << "pending_scan" << qint64(60) << "" << true << "";
    QTest::newRow("scanned") << "scanned" << qint64(60) << "Bob" << true << "";
    // An unknown word counts as a code still in progress, and its text is the word itself.
    QTest::newRow("a word of a later service") << "half_scanned" << qint64(60) << "" << true << "";
    QTest::newRow("consumed") << "consumed" << qint64(60) << "" << false
                              << "login_qr_status_consumed";
    QTest::newRow("canceled") << "canceled" << qint64(60) << "Bob" << false
                              << "login_qr_status_canceled";
    QTest::newRow("expired") << "expired" << qint64(60) << "" << false << "login_qr_status_expired";
    // A lifetime of 0 ends the code even though its word says it is still waiting. The status
    // keeps that word; only the message says expired.
    QTest::newRow("no time left") << "pending_scan" << qint64(0) << "" << false
                                  << "login_qr_status_expired";
  }
  void statusReplies() {
    QFETCH(QString, word);
    QFETCH(qint64, expiresIn);
    QFETCH(QString, scanner);
    QFETCH(bool, polling);
    QFETCH(QString, message);
    qr_->creates.push_back(created(QStringLiteral("s1")));
    qr_->statuses.push_back(status(
        word, expiresIn, scanner.isEmpty() ? std::nullopt : std::optional<QString>(scanner)));
    c().activate();
    QCOMPARE(c().status(), std::optional<QString>(word));
    QCOMPARE(qrLoginStatusText(word),
             word == QLatin1String("half_scanned") ? word : "login_qr_status_" + word);
    QCOMPARE(c().scannerName().value_or(QString()), scanner);
    QCOMPARE(c().isPolling(), polling);
    QCOMPARE(this->message(), message);
    QCOMPARE(c().hasExpiryTimer(), polling);
    QCOMPARE(c().qrText().has_value(), true); // an ended code stays on the panel
    // Five default intervals pass without another request, so polling has really ended and not
    // just paused.
    if (!polling) {
      timers_->advance(5000);
      QCOMPARE(qr_->statusSessions.size(), 1);
      return;
    }
    // A reply without a scanner removes the name.
    qr_->statuses.push_back(status(QStringLiteral("pending_scan")));
    timers_->advance(1000);
    QCOMPARE(c().scannerName(), std::nullopt);
  }

  // The expiry timer follows the create reply's lifetime; none for a lifetime of 0.
  void expiryTimer() {
    // The status reply below reports 30 seconds left, but that does not start a timer; only the
    // create reply does.
    qr_->creates.push_back(created(QStringLiteral("s1"), 0));
    qr_->statuses.push_back(status(QStringLiteral("pending_scan"), 30));
    c().activate();
    QVERIFY(!c().hasExpiryTimer());
    QVERIFY(c().isPolling());

    qr_->creates.push_back(created(QStringLiteral("s2"), 3));
    // One reply each for the polls at 0, 1000 and 2000 ms. Each claims 30 seconds left, yet the
    // code expires after the 3 seconds given at creation.
    for (int i = 0; i < 3; ++i)
      qr_->statuses.push_back(status(QStringLiteral("pending_scan"), 30));
    c().refresh();
    QVERIFY(c().hasExpiryTimer());
    timers_->advance(3000);
    QVERIFY(!c().isPolling());
    QCOMPARE(c().status(), std::optional<QString>("expired"));
    QCOMPARE(message(), QStringLiteral("login_qr_status_expired"));
    QVERIFY(c().qrText().has_value());
  }

  // Failed polls show their message and go on; the fifth in a row stops polling. A success in
  // between starts the count again.
  void pollFailures_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("thenSuccess");
    QTest::newRow("four, then a success") << 4 << true;
    QTest::newRow("five in a row") << 5 << false;
  }
  void pollFailures() {
    QFETCH(int, failures);
    QFETCH(bool, thenSuccess);
    qr_->creates.push_back(created(QStringLiteral("s1")));
    // The first failure has no message and shows the fallback text; the later ones show their own.
    for (int i = 0; i < failures; ++i)
      qr_->statuses.push_back(i == 0 ? failed() : failed(QStringLiteral("Service busy")));
    if (thenSuccess) qr_->statuses.push_back(status(QStringLiteral("pending_scan")));
    c().activate();
    QCOMPARE(c().pollFailures(), 1);
    QCOMPARE(message(), QStringLiteral("login_qr_status_failed"));
    timers_->advance(1000);
    QCOMPARE(message(), QStringLiteral("Service busy"));
    // Two polls are done by now. With 4 failures, 3000 ms bring the third, the fourth and the
    // success, 5 requests in all. With 5 failures, 4000 ms would allow four more polls, but the
    // fifth failure stops them after three, so the total is 5 again.
    timers_->advance(1000 * (failures - 1));
    QCOMPARE(qr_->statusSessions.size(), thenSuccess ? failures + 1 : failures);
    QCOMPARE(c().isPolling(), thenSuccess);
    // Zero in both cases: a success clears the count, and so does giving up.
    QCOMPARE(c().pollFailures(), 0);
    QCOMPARE(message(), thenSuccess ? QString() : QStringLiteral("login_qr_poll_network_error"));
    // Stalled: the code stays, no more polls, the expiry timer still runs.
    if (!thenSuccess) {
      QVERIFY(c().qrText().has_value());
      QVERIFY(c().hasExpiryTimer());
      timers_->advance(5000);
      QCOMPARE(qr_->statusSessions.size(), failures);
    }
  }

  // A refresh while a status request runs: the late reply of the old code changes nothing.
  void lateStatusAfterRefresh() {
    qr_->creates.push_back(created(QStringLiteral("s1")));
    // No status reply is queued, so the first poll stays open as ticket 0.
    c().activate();
    QCOMPARE(qr_->waitingStatuses, 1);
    timers_->advance(1000); // ticks while one is in flight make no second request
    QCOMPARE(qr_->statusSessions.size(), 1);

    qr_->creates.push_back(created(QStringLiteral("s2")));
    c().refresh();
    QCOMPARE(qr_->statusSessions, QStringList({"s1", "s2"}));
    // The word "consumed" would end polling if it were applied to the new code.
    qr_->answerStatus(0, status(QStringLiteral("consumed")));
    // Falling back to 1 shows that the old call received its answer, while the call for "s2" is
    // still open.
    QTRY_COMPARE_WITH_TIMEOUT(qr_->waitingStatuses, 1, 2000);
    // No reply for "s2" has come yet, so this is the status a new code starts with.
    QCOMPARE(c().status(), std::optional<QString>("pending_scan"));
    QVERIFY(c().isPolling());
    // Ticket 1 belongs to "s2". Its reply must still take effect, so dropping the old one has not
    // blocked the current one.
    qr_->answerStatus(1, status(QStringLiteral("scanned"), 60, QStringLiteral("Bob")));
    QTRY_COMPARE_WITH_TIMEOUT(c().status(), std::optional<QString>("scanned"), 2000);
    QCOMPARE(c().scannerName(), std::optional<QString>("Bob"));
  }

  // Closing the panel while a code is being made: the panel clears and the late code is dropped.
  void deactivateVoidsTheCreate() {
    // The create queue is empty, so the request stays open and the controller remains in its
    // loading state.
    c().activate();
    QVERIFY(c().isLoading());
    c().deactivate();
    QVERIFY(!c().isLoading());
    qr_->answerCreate(created(QStringLiteral("s1")));
    // The wait gives the event loop time to deliver the reply. There is no change to poll for,
    // since the point is that nothing happens.
    QTest::qWait(20);
    QCOMPARE(c().qrText(), std::nullopt);
    QVERIFY(!c().isPolling());
    // A code accepted by mistake would send its first poll at once and leave an entry here.
    QVERIFY(qr_->statusSessions.isEmpty());
  }

  // A failed create shows its message (or the fallback) and no code; refresh tries again.
  void createFailure() {
    qr_->creates.push_back(CreateReply::failure(QString()));
    c().activate();
    QCOMPARE(message(), QStringLiteral("login_qr_create_failed"));
    QCOMPARE(c().qrText(), std::nullopt);
    QVERIFY(!c().isPolling());
    qr_->creates.push_back(created(QStringLiteral("s2")));
    qr_->statuses.push_back(status(QStringLiteral("pending_scan")));
    // With no code on the panel, activate() requests a new one; in pollCadence(), where a code is
    // shown and polled, the same call does nothing.
    c().activate();
    QCOMPARE(message(), QString());
    QVERIFY(c().isPolling());
  }

  // A confirmed code is exchanged; a refused exchange removes the code and says why.
  void exchangeFailure() {
    auto* auth = registry_->put(new AuthService);
    yorb::startup::attachSessionServices(*auth, *registry_);
    QVERIFY(auth->applyApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(closedPort())));
    // Built anew so that the controller starts with a registry that already holds the auth service
    // and its session services.
    controller_ = std::make_unique<QrLoginController>(*registry_, *timers_);
    qr_->creates.push_back(created(QStringLiteral("s1")));
    qr_->statuses.push_back(status(QStringLiteral("confirmed"), 60, QStringLiteral("Bob")));
    c().activate();
    // Polling and the expiry timer end as soon as the code is confirmed, so neither can interfere
    // with the exchange that is now loading.
    QVERIFY(!c().isPolling());
    QVERIFY(!c().hasExpiryTimer());
    QVERIFY(c().isLoading());
    // The exchange is a real request, so this waits in real time; advancing the fake timers would
    // not finish it.
    QTRY_VERIFY_WITH_TIMEOUT(!c().isLoading(), 5000);
    QCOMPARE(message(), QStringLiteral("auth_error_network")); // the session's text for it
    // Unlike a code that expired or was canceled, which stays on the panel, a confirmed code whose
    // exchange fails is cleared together with its status and scanner name.
    QCOMPARE(c().qrText(), std::nullopt);
    QCOMPARE(c().status(), std::nullopt);
    QCOMPARE(c().scannerName(), std::nullopt);
  }
};

YORB_TEST(QrLoginControllerTest)
#include "QrLoginControllerTest.moc"
