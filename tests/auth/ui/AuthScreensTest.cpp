/*
 * Puts the QR login panel and the account switcher into their states, checks what they display and
 * grabs a picture in each look. For the panel, a scripted service takes the place of the real one
 * in the registry, and the real controller carries its replies to the widget. For the switcher,
 * accounts are signed in through the test bench first, and the page then lists what was saved.
 */
#include "AuthTestBench.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "auth/AccountSwitchController.h"
#include "auth/QrLoginController.h"
#include "auth/QrLoginService.h"
#include "auth/SavedAccountStore.h"
#include "auth/ui/AccountSwitcherPage.h"
#include "auth/ui/QrLoginPanel.h"
#include "core/async/Awaiters.h"
#include "core/async/TimerSource.h"
#include "core/routes/Router.h"
#include "core/ui/QrCodeView.h"
#include "core/ui/ThemeScope.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QtTest/QtTest>

#include <deque>

using namespace yorb;
using namespace yorb::auth;
using test::awaitTask;
using test::DevService;

namespace {

// Immediate replies, one per call; with none queued a create never ends (the loading state).
class QueuedQrService : public QrLoginService {
public:
  std::deque<http::ApiResult<QrCreateResult>> creates;
  std::deque<http::ApiResult<QrStatusResult>> statuses;

  core::Task<http::ApiResult<QrCreateResult>> create() override {
    co_await core::bindTo(this);
    // With nothing queued the call is parked for far longer than a test lasts. The queue is
    // checked again afterwards, so that front() is never called on an empty one.
    if (creates.empty()) co_await core::delay(3600 * 1000);
    if (creates.empty()) co_return http::ApiResult<QrCreateResult>::failure(QString());
    // Copied before pop_front(), which destroys the element that front() refers to.
    auto reply = creates.front();
    creates.pop_front();
    co_return reply;
  }
  core::Task<http::ApiResult<QrStatusResult>> status(QString, QString) override {
    co_await core::bindTo(this);
    // The scripts queue one status at most, so a second poll is held here and the panel stays in
    // its state while it is checked and grabbed.
    if (statuses.empty()) co_await core::delay(3600 * 1000);
    if (statuses.empty()) co_return http::ApiResult<QrStatusResult>::failure(QString());
    auto reply = statuses.front();
    statuses.pop_front();
    co_return reply;
  }
};

// A successful create reply; the session id is also placed in the QR text, so the two agree.
http::ApiResult<QrCreateResult> aCode() {
  QrCreateResult r;
  r.qrSessionId = QStringLiteral("3f0c2a9e-51d4-4b6e-9a63-2f4c8d7b1e05");
  r.qrText = QStringLiteral("yorb://auth/qr-login?sid=") + r.qrSessionId +
             QStringLiteral("&qt=8c1d4e7f-02ab-4c59-b3e6-91d0f5a7c248");
  r.pollToken = QStringLiteral("poll");
  r.expiresIn = 120;
  return http::ApiResult<QrCreateResult>::ok(r);
}

// The panel as the wide login screen holds it: in a column of the screen's width.
QWidget* framed(QWidget* panel) {
  auto* screen = new QWidget;
  screen->setAutoFillBackground(true);
  QPalette palette = screen->palette();
  palette.setColor(QPalette::Window, core::themeOf(screen).palette.background);
  screen->setPalette(palette);
  auto* column = new QVBoxLayout(screen);
  column->setContentsMargins(24, 24, 24, 24);
  column->addWidget(panel);
  column->addStretch(1);
  panel->setParent(screen);
  return screen;
}

// Carries a name and no page, which is enough for a router whose routes are not opened in the
// test.
core::RouteDefinition named(const char* name) {
  core::RouteDefinition d;
  d.name = QString::fromLatin1(name);
  return d;
}

} // namespace

class AuthScreensTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private Q_SLOTS:
  void initTestCase() {
    // Set before the database is initialised, so that data paths taken from this variable lie in a
    // temporary folder, which is removed along with the test object.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }

  // The panel in its states: waiting for the phone, scanned, a failed create, loading.
  void qrPanel() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      struct State {
        const char* name;
        std::function<void(QueuedQrService&)> script;
        QString square;
      };
      // Each state pairs a script, which fills the queues, with the content expected in the
      // panel's square. The loading state queues nothing, so its create call stays pending.
      const QList<State> states{
          {"qr-waiting",
           [](QueuedQrService& qr) {
             qr.creates.push_back(aCode());
             qr.statuses.push_back(http::ApiResult<QrStatusResult>::ok(
                 QrStatusResult{QStringLiteral("pending_scan"), 100, std::nullopt}));
           },
           QStringLiteral("code")},
          {"qr-scanned",
           [](QueuedQrService& qr) {
             qr.creates.push_back(aCode());
             qr.statuses.push_back(http::ApiResult<QrStatusResult>::ok(
                 QrStatusResult{QStringLiteral("scanned"), 100, QStringLiteral("Alice Wong")}));
           },
           QStringLiteral("code")},
          {"qr-failed",
           [](QueuedQrService& qr) {
             qr.creates.push_back(http::ApiResult<QrCreateResult>::failure(QString()));
           },
           QStringLiteral("placeholder")},
          {"qr-loading", [](QueuedQrService&) {}, QStringLiteral("progress")},
      };
      for (const State& state : states) {
        core::ServiceRegistry registry;
        auto* qr = new QueuedQrService;
        registry.put<QrLoginService>(qr);
        // The replies must be queued before activate(), because that is when the controller asks
        // for a code.
        state.script(*qr);
        QrLoginController controller(registry, core::TimerSource::system());
        auto* panel = new QrLoginPanel(controller);
        // Declared after the controller, so that the screen and its panel are destroyed while the
        // controller they use still exists.
        std::unique_ptr<QWidget> screen(framed(panel));
        controller.activate();
        // Checked without running the event loop, so the queued replies must have reached the
        // panel by the time activate() returns.
        QCOMPARE(panel->squareContent(), state.square);
        // Refresh is disabled only while a code is loading; after a failure it stays enabled for
        // another try.
        QCOMPARE(panel->refreshButton()->isEnabled(), state.square != "progress");
        if (state.square == "code") QVERIFY(panel->codeView()->hasCode());
        const QString name = test::screenName(QString::fromLatin1(state.name), look);
        QVERIFY(
            !test::grabScreen(screen.get(), "auth", name, QSize(360, 560), look.dark).isEmpty());
        controller.deactivate();
        // Whatever state the panel was in, deactivating must clear it, so a code does not stay
        // visible.
        QCOMPARE(panel->squareContent(), QStringLiteral("placeholder"));
      }
    }
  }

  // The switcher with the current account, another one and an expired one.
  void accountSwitcher() {
    test::AuthTestBench bench;
    QVERIFY(bench.start());
    // The order of the calls makes the roles: Carol signs in and logs out and becomes the expired
    // entry, Bob is saved next, and Alice, who comes last, is the current account.
    QVERIFY(bench.signIn(DevService::carol()));
    QVERIFY(test::awaitDone(bench.authService().logout(false)));
    QVERIFY(bench.signIn(DevService::bob()));
    QVERIFY(bench.signIn(DevService::alice()));
    core::Router router(bench.registry, {named("/login"), named("/home")});
    core::Router::setRoot(&router);
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(420, 560), QSize(720, 560)}) {
        AccountSwitchController controller(bench.registry);
        AccountSwitcherPage page(controller);
        // The rows are loaded asynchronously, hence the wait of up to 5 seconds. Three accounts
        // were signed in, so the fourth row is an extra one.
        QTRY_COMPARE_WITH_TIMEOUT(page.rows().size(), 4, 5000);
        QCOMPARE(page.rows().at(0)->property("userId").toString(), QStringLiteral("1001"));
        QVERIFY(page.rows().at(0)->findChild<QWidget*>(QStringLiteral("currentMarker")));
        QVERIFY(!page.rows().at(1)->findChild<QWidget*>(QStringLiteral("currentMarker")));
        // No switch has been started, so nothing may cover the list.
        QVERIFY(page.veil()->isHidden());
        const QString name = test::screenName(QStringLiteral("account-switcher"), look);
        QVERIFY(!test::grabScreen(&page, "auth", name, size, look.dark).isEmpty());
      }
    }
    // Cleared while the router is still alive, since it is destroyed when the function returns.
    core::Router::setRoot(nullptr);
  }
};

YORB_TEST(AuthScreensTest)
#include "AuthScreensTest.moc"
