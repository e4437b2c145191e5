/*
 * Drives PushTapHandler from a tap on a method channel to the chat it opens, with fakes for the
 * chat, the clock and the crash reporter. A tap goes through tap() and the channel to the handler,
 * which asks the Environment callbacks for user, route and navigator and calls FakeChat; the tests
 * then read the recorded calls, resets and reports. Time moves when a test advances the fake
 * clock, so the expected delays are exact. init() builds a fresh clock, chat and handler for each
 * test, and cleanup() takes the handler down before they are replaced.
 */
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/channel/MethodChannel.h"
#include "core/log/CrashReporter.h"
#include "core/push/PushTapHandler.h"

#include <QtTest/QtTest>

using namespace yorb::core;
using yorb::MethodChannel;
using yorb::MethodResult;
using yorb::test::FakeTimerSource;
using yorb::test::LogCapture;

namespace {

// Lives in the test object, not in the reporter, because install() takes ownership of the reporter
// and the test still has to read the lists.
struct Reports {
  QStringList breadcrumbs;
  QStringList warnings;
};

class FakeReporter final : public CrashReporter {
public:
  explicit FakeReporter(Reports* out) : out_(out) {}
  void addBreadcrumb(const QString&, const QString&) override {}
  // Keeps only info crumbs of the category "push_tap"; others are dropped, so a check on the list
  // cannot match a foreign one.
  void recordBreadcrumb(const Breadcrumb& crumb) override {
    if (crumb.category == QLatin1String("push_tap") && crumb.level == Level::info)
      out_->breadcrumbs << crumb.message;
  }
  void captureMessage(const QString& message, Level level) override {
    if (level == Level::warning) out_->warnings << message;
  }
  void captureException(const QString&, const QString&) override {}

private:
  Reports* out_;
};

// The chat side: a local session list, the open session with its messages, and what was asked.
class FakeChat final : public PushTapChat {
public:
  bool connected = true;
  bool authenticated = true;
  QString openSession;
  QStringList messages;
  QHash<QString, PushTapSession> sessions;
  // By default the service knows no session: a non-zero code and no data.
  // sessionFromTheServiceOpens() puts code 0 and a JSON object here.
  PushTapSessionDetail detail{4004, std::nullopt};
  QStringList calls;
  qint64 cooldownMs = 0;
  // What a history reload brings into the open list.
  QStringList reloadBrings;
  FakeTimerSource* clock = nullptr;

  bool isConnected() const override { return connected; }
  bool isAuthenticated() const override { return authenticated; }
  void reconnectIfConfigured() override { calls << "reconnect"; }
  QString currentSessionId() const override { return openSession; }
  int messageCount() const override { return int(messages.size()); }
  bool hasMessage(const QString& id) const override { return messages.contains(id); }
  std::optional<PushTapSession> findSession(const QString& id) const override {
    if (!sessions.contains(id)) return std::nullopt;
    return sessions.value(id);
  }
  Task<PushTapSessionDetail> fetchSessionDetail(QString id) override {
    calls << "detail:" + id;
    co_return detail;
  }
  void holdSessionSyncFor(qint64 ms) override { cooldownMs = ms; }
  void schedulePullSync() override {
    calls << QStringLiteral("pull@%1").arg(clock ? clock->now() : 0);
  }
  Task<void> fetchRemoteHistory(QString id, int limit) override {
    calls << QStringLiteral("history:%1:%2@%3").arg(id).arg(limit).arg(clock ? clock->now() : 0);
    // The messages arrive before the task ends, so a hasMessage() call after the reload sees them.
    messages << reloadBrings;
    co_return;
  }
  Task<void> loadInitialMessages(QString id) override {
    calls << "window:" + id;
    co_return;
  }
  Task<void> openChatPage(QString id, QString title, QString type) override {
    calls << QStringLiteral("open:%1:%2:%3").arg(id, title, type);
    openSession = id;
    route = QStringLiteral("/chat");
    co_return;
  }
  QString route = QStringLiteral("/home");
};

} // namespace

class PushTapHandlerTest : public QObject {
  Q_OBJECT
  std::unique_ptr<FakeTimerSource> clock_;
  std::shared_ptr<FakeChat> chat_;
  QProperty<bool> signedIn_{true};
  QString userId_ = QStringLiteral("u1");
  bool navigatorReady_ = true;
  QStringList resets_;
  Reports reports_;
  std::unique_ptr<PushTapHandler> handler_;

  void makeHandler() {
    PushTapHandler::Environment env;
    // A bindable, not a plain callback: the handler has to notice the change to true, since no new
    // tap arrives then.
    env.isLoggedIn = QBindable<bool>(&signedIn_);
    env.currentUserId = [this] { return userId_; };
    env.navigatorReady = [this] { return navigatorReady_; };
    env.currentRoute = [this] { return chat_->route; };
    // Changes the route as well as noting it, so the handler sees itself on the new route when it
    // asks again.
    env.resetTo = [this](const QString& route) {
      resets_ << route;
      chat_->route = route;
    };
    env.chat = chat_;
    env.timers = clock_.get();
    env.nowMs = [this] { return clock_->now(); };
    env.channelName = QStringLiteral("test/push_tap");
    handler_ = std::make_unique<PushTapHandler>(std::move(env));
    handler_->init();
  }
  // Takes the way of a native call; the channel name must equal env.channelName or the tap does
  // not reach the handler.
  void tap(const QVariantMap& payload) {
    MethodChannel::named(QStringLiteral("test/push_tap"))
        ->callFromNative(QStringLiteral("onPushTapped"), payload);
  }
  // An invalid rid leaves recipient_id out altogether, which is a different case from an empty or
  // foreign recipient.
  static QVariantMap payload(const QString& sid, const QString& mid = {},
                             const QVariant& rid = {}) {
    QVariantMap map{{"session_id", sid}, {"message_id", mid}};
    if (rid.isValid()) map.insert("recipient_id", rid);
    return map;
  }
  QStringList opens() const { return chat_->calls.filter(QStringLiteral("open:")); }

private Q_SLOTS:
  void init() {
    clock_ = std::make_unique<FakeTimerSource>();
    chat_ = std::make_shared<FakeChat>();
    chat_->clock = clock_.get();
    // The title a chat opens with comes from the first filled name: s2 gives "Team", s1 gives
    // "Ada" before "ada", s3 gives "carl".
    chat_->sessions.insert("s1", PushTapSession{"s1", "", "private", "Ada", "ada"});
    chat_->sessions.insert("s2", PushTapSession{"s2", "Team", "group", "", ""});
    chat_->sessions.insert("s3", PushTapSession{"s3", "", "private", "", "carl"});
    signedIn_ = true;
    userId_ = QStringLiteral("u1");
    navigatorReady_ = true;
    resets_.clear();
    reports_ = {};
    CrashReporter::install(std::make_unique<FakeReporter>(&reports_));
    makeHandler();
  }
  void cleanup() {
    // The handler goes first, while the chat and clock it uses still exist; then the reporter,
    // which points into reports_, is removed.
    handler_.reset();
    CrashReporter::install(nullptr);
  }

  // Signed out, the newest tap waits for the sign-in and then opens its chat.
  void signedOutTapWaitsForSignIn() {
    signedIn_ = false;
    tap(payload("s1"));
    tap(payload("s2"));
    QCOMPARE(handler_->pendingTap()->sessionId, QStringLiteral("s2"));
    QVERIFY(opens().isEmpty());
    // Assigning the property is the only trigger; s1 was overwritten while waiting, so just one
    // chat opens.
    signedIn_ = true;
    clock_->advance(2000);
    QCOMPARE(opens(), (QStringList{"open:s2:Team:group"}));
    QVERIFY(!handler_->pendingTap());
    QVERIFY(reports_.breadcrumbs.contains("queued session (not logged in)"));
  }

  void whichTapsAreHandled_data() {
    QTest::addColumn<QVariantMap>("tap");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("empty session id") << payload("  ") << QStringList{};
    QTest::newRow("another user's tap") << payload("s1", {}, "u2") << QStringList{};
    QTest::newRow("no recipient") << payload("s1") << QStringList{"open:s1:Ada:private"};
    QTest::newRow("own recipient, blanks around")
        << payload("s3", {}, " u1 ") << QStringList{"open:s3:carl:private"};
    QTest::newRow("numeric values") << QVariantMap{{"session_id", 12}} << QStringList{};
  }
  void whichTapsAreHandled() {
    QFETCH(QVariantMap, tap);
    // The this-> is needed: the fetched variable hides the method of the same name.
    this->tap(tap);
    clock_->advance(2000);
    QTEST(opens(), "opened");
  }

  // Taps during one navigation: only the last one runs afterwards.
  void tapsDuringANavigationKeepTheLast() {
    // The start route keeps the first navigation waiting, so s2 and s3 arrive while it runs; s3
    // replaces s2 in the single queue slot.
    chat_->route = QStringLiteral("/");
    tap(payload("s1"));
    QVERIFY(handler_->isNavigating());
    tap(payload("s2"));
    tap(payload("s3"));
    QCOMPARE(handler_->queuedTap()->sessionId, QStringLiteral("s3"));
    chat_->route = QStringLiteral("/home");
    clock_->advance(5000);
    QCOMPARE(opens(), (QStringList{"open:s1:Ada:private", "open:s3:carl:private"}));
    QVERIFY(!handler_->isNavigating());
  }

  // On the start screen a tap waits up to 15 × 100 ms for the home route.
  void splashWaitIsBounded() {
    chat_->route = QStringLiteral("/");
    tap(payload("s1"));
    // 15 × 100 ms end at 1500: at 1499 nothing has happened yet, the next millisecond brings the
    // reset.
    clock_->advance(1499);
    QVERIFY(resets_.isEmpty());
    // The route never became home: the stack is reset to it, and the chat opens 50 ms later.
    clock_->advance(1);
    QCOMPARE(resets_, (QStringList{"/home"}));
    QVERIFY(opens().isEmpty());
    clock_->advance(50);
    QCOMPARE(opens(), (QStringList{"open:s1:Ada:private"}));
  }

  void splashEndsEarlyOnHome() {
    chat_->route = QStringLiteral("/");
    tap(payload("s1"));
    // Three polls pass, at 100, 200 and 300 ms; the one at 400 finds the home route and the chat
    // opens without a reset.
    clock_->advance(300);
    chat_->route = QStringLiteral("/home");
    clock_->advance(100);
    QCOMPARE(opens(), (QStringList{"open:s1:Ada:private"}));
    QVERIFY(resets_.isEmpty());
  }

  // The chat already open with a message id: only the message is made sure of.
  void openChatOnlyEnsuresTheMessage() {
    chat_->route = QStringLiteral("/chat");
    chat_->openSession = QStringLiteral("s1");
    chat_->messages = {"m1"};
    tap(payload("s1", "m1"));
    clock_->advance(1000);
    QVERIFY(opens().isEmpty());
    QVERIFY(reports_.breadcrumbs.contains("already on target session, skip navigation"));
    QVERIFY(reports_.breadcrumbs.contains("target message already loaded"));
    QVERIFY(reports_.warnings.isEmpty());
  }

  // A missing message reloads the session: cool-down of 3 s, a pull-sync and 220 ms, then
  // 40 messages of history and the first window.
  void missingMessageForcesAReload() {
    chat_->route = QStringLiteral("/chat");
    chat_->openSession = QStringLiteral("s1");
    chat_->reloadBrings = {"m9"};
    tap(payload("s1", "m9"));
    // The handler first gives the message 720 ms to arrive; the reload starts at the end of this
    // step.
    clock_->advance(720);
    const qint64 reloadAt = clock_->now();
    QCOMPARE(chat_->cooldownMs, qint64(3000));
    // The history is due 220 ms after the pull, inside these 300 ms.
    clock_->advance(300);
    QCOMPARE(chat_->calls,
             (QStringList{QStringLiteral("pull@%1").arg(reloadAt),
                          QStringLiteral("history:s1:40@%1").arg(reloadAt + 220), "window:s1"}));
    QVERIFY(reports_.breadcrumbs.contains("target message loaded after force reload"));
    QVERIFY(reports_.warnings.isEmpty());
  }

  void stillMissingIsReported() {
    chat_->route = QStringLiteral("/chat");
    chat_->openSession = QStringLiteral("s1");
    chat_->authenticated = false;
    tap(payload("s1", "m9"));
    clock_->advance(2000);
    // Not authenticated: no pull-sync and no wait before the history.
    QCOMPARE(chat_->calls.first(), QStringLiteral("history:s1:40@720"));
    // The reload brought nothing, so count is 0; ws shows connected and authenticated, here true
    // and false.
    QCOMPARE(reports_.warnings, (QStringList{"PushTapFallback: still missing sid=s1 mid=m9 "
                                             "current=s1 count=0 ws=true/false"}));
  }

  void unknownSessionIsReported() {
    chat_->route = QStringLiteral("/settings");
    // s404 is not in the local list, so its detail is fetched; the fake answers 4004, which goes
    // into the warning, and the tap ends with the route already reset to home.
    tap(payload("s404"));
    clock_->advance(1000);
    QCOMPARE(resets_, (QStringList{"/home"}));
    QCOMPARE(chat_->calls.filter("detail:"), (QStringList{"detail:s404"}));
    QCOMPARE(reports_.warnings,
             (QStringList{"PushTap: session not found via API, sid=s404 code=4004"}));
    QVERIFY(opens().isEmpty());
    QVERIFY(!handler_->isNavigating());
  }

  void sessionFromTheServiceOpens() {
    // Code 0 with data counts as found; the type number 3 opens as "private".
    chat_->detail = {0, nlohmann::json{{"title", "From API"}, {"type", 3}}};
    tap(payload("s404"));
    clock_->advance(1000);
    QCOMPARE(opens(), (QStringList{"open:s404:From API:private"}));
  }

  // Without a navigator after 30 × 100 ms the tap ends without navigation.
  void noNavigatorEndsTheTap() {
    navigatorReady_ = false;
    LogCapture log;
    tap(payload("s1"));
    // 30 × 100 ms end at 3000: still navigating at 2900, finished at 3100. The closing "navigate
    // done" line is logged on this path too.
    clock_->advance(2900);
    QVERIFY(handler_->isNavigating());
    clock_->advance(200);
    QVERIFY(!handler_->isNavigating());
    QVERIFY(opens().isEmpty());
    QCOMPARE(log.count("[PushTap] navigator still not ready after timeout, aborting"), 1);
    QCOMPARE(log.count("[PushTap] navigate done {\"route\":\"/home\"}"), 1);
  }

  void otherMethodsAreIgnored() {
    // The payload would open s1 under onPushTapped, so the method name alone decides; the answer
    // is a success without a value.
    const MethodResult answer =
        MethodChannel::named(QStringLiteral("test/push_tap"))
            ->callFromNative(QStringLiteral("somethingElse"), payload("s1"));
    QVERIFY(answer.ok());
    QVERIFY(!answer.value.isValid());
    clock_->advance(1000);
    QVERIFY(opens().isEmpty());
  }
};

YORB_TEST(PushTapHandlerTest)
#include "PushTapHandlerTest.moc"
