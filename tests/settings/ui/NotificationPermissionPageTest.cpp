// The notification permission page as a user sees it: each status in its text and colour, the
// request and open-settings rows pressed through the window, the check again when the application
// comes back to the front, results dropped after the page closed, and the page's screens.
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/OverlayHost.h"
#include "settings/NotificationPermissionPageState.h"
#include "settings/ui/NotificationPermissionPage.h"
#include "settings/ui/SettingsPageParts.h"
#include "startup/ui/AppRoutes.h"

#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using settings::NotificationPermissionPage;
using Status = settings::NotificationPermissionStatus;

namespace {

// Answers as told; a held check waits until the test releases it.
class FakePermission : public QObject, public settings::NotificationPermission {
  Q_OBJECT
public:
  Status status = Status::granted;
  // Makes check() end in a failure that carries a message instead of a status.
  bool failCheck = false;
  bool failRequest = false;
  // Makes request() succeed with an empty optional, which is a different case from failRequest:
  // the reply arrives but says nothing about the permission.
  bool requestAnswersNothing = false;
  // Read when check() starts, so it has to be set before the page is shown or brought back to the
  // front for that check to wait.
  bool holdChecks = false;
  // Counts checks as they start, so one that is still held is already included.
  int checks = 0;
  int requests = 0;

  // While held, the coroutine is suspended before it looks at failCheck and status. The answer is
  // therefore built from the values these have at release, not from those at the call.
  core::Task<core::Outcome<Status>> check() override {
    ++checks;
    if (holdChecks) co_await core::awaitSignal(this, &FakePermission::released);
    if (failCheck) co_return core::Outcome<Status>::failure(QStringLiteral("no answer"));
    co_return core::Outcome<Status>::success(status);
  }
  // The flags are looked at in order: failRequest wins over requestAnswersNothing, and with
  // neither set the user is taken to have agreed. The grant is also written to status, so a later
  // check() gives the same answer as the request did.
  core::Task<core::Outcome<std::optional<Status>>> request() override {
    ++requests;
    using Reply = core::Outcome<std::optional<Status>>;
    if (failRequest) co_return Reply::failure(QStringLiteral("refused"));
    if (requestAnswersNothing) co_return Reply::success(std::nullopt);
    status = Status::granted;
    co_return Reply::success(status);
  }
  // Reports that the settings did not open, whatever the flags say.
  core::Task<bool> openSettings() override { co_return false; }

Q_SIGNALS:
  // Emitted by the tests to let a held check() go on.
  void released();
};

// Emits the application's own signal by hand, so no real window switch is needed and
// qGuiApp->applicationState() stays as it was. Inactive goes first so that the following Active is
// a change, as it is on a real return.
void comeBackToTheFront() {
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
}

} // namespace

// Each test gets a new fake from init() and builds its page through showPage(). The page and the
// test share the fake, so a test steers a page that is already open by changing the fake's fields.
class NotificationPermissionPageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> window_;
  // Owned by window_ through Qt's parent link, so it dangles once window_ is reset and must not be
  // used until the next showPage().
  NotificationPermissionPage* page_ = nullptr;
  // Held here as well as by the page, which lets a test emit released() after the page is gone.
  std::shared_ptr<FakePermission> fake_;

  // Replaces the previous window and page, if there are any. A failing QVERIFY in here returns
  // from this helper only, and the calling test goes on with its next statement.
  void showPage(std::shared_ptr<settings::NotificationPermission> permission,
                QSize size = QSize(1280, 800)) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new NotificationPermissionPage(std::move(permission), window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Takes the colour from a dynamic property on the label instead of from rendered pixels. If the
  // property were missing, the QColor would be invalid and its comparison with the expected colour
  // would fail.
  QColor statusColor() const {
    return page_->statusText()->property("statusColor").value<QColor>();
  }

private Q_SLOTS:
  void init() { fake_ = std::make_shared<FakePermission>(); }
  // Runs after a failed test too. The window goes first, so the page is destroyed while the test
  // still holds the fake.
  void cleanup() {
    window_.reset();
    fake_.reset();
  }

  // The status travels as an int so that a row can also hold a number that is no enumerator. Keys
  // and colours are written out here instead of being taken from the code under test.
  void statusLooks_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QRgb>("color");
    QTest::newRow("granted") << int(Status::granted) << "settings_notification_status_granted"
                             << QRgb(0xFF1E8E3E);
    QTest::newRow("permanently denied")
        << int(Status::permanentlyDenied) << "settings_notification_status_blocked"
        << QRgb(0xFFB3261E);
    QTest::newRow("denied") << int(Status::denied) << "settings_notification_status_denied"
                            << QRgb(0xFFB3261E);
    QTest::newRow("restricted") << int(Status::restricted)
                                << "settings_notification_status_restricted" << QRgb(0xFFB3261E);
    QTest::newRow("limited") << int(Status::limited) << "settings_notification_status_limited"
                             << QRgb(0xFFB26A00);
    QTest::newRow("provisional") << int(Status::provisional)
                                 << "settings_notification_status_provisional" << QRgb(0xFFB26A00);
    // Stands for a value outside the enum: the lookup must fall back to the general error text in
    // the same red as the denied status.
    QTest::newRow("unknown value") << 99 << "common_unknown_error" << QRgb(0xFFB3261E);
  }
  // Each status the service reports shows in its text and colour; the request row is for all
  // but granted.
  void statusLooks() {
    QFETCH(int, status);
    QFETCH(QString, key);
    QFETCH(QRgb, color);
    // The lookup is tested on its own first, because it can be asked about values that the page is
    // not shown with.
    const settings::NotificationStatusLook look =
        settings::notificationStatusLook(static_cast<Status>(status));
    QCOMPARE(QString::fromUtf16(look.textKey), key);
    QCOMPARE(look.color.rgba(), color);
    // The row with 99 ends here, after the lookup alone; the named statuses go on to the real
    // page.
    if (status > int(Status::provisional)) return;
    fake_->status = static_cast<Status>(status);
    showPage(fake_);
    QTRY_VERIFY(!page_->showsSpinner());
    QCOMPARE(page_->statusText()->text(), i18n::tr(key));
    QCOMPARE(statusColor().rgba(), color);
    // For granted the row must be inactive, for the other named statuses active.
    QCOMPARE(page_->requestRow()->isActive(), fake_->status != Status::granted);
  }

  // Withdrawn in the system settings: back in the front, the spinner shows for the check, then the
  // new status with the request row open; pressed, the request grants it again.
  void withdrawnThenRequested() {
    test::ToastCapture toasts;
    showPage(fake_);
    QTRY_VERIFY(!page_->showsSpinner());
    QVERIFY(!page_->requestRow()->isActive());
    // The click itself is delivered, hence the true result, but the inactive row must not pass it
    // on: requests stays 0.
    QVERIFY(test::clickAsUser(page_->requestRow()));
    QCOMPARE(fake_->requests, 0);

    // Both fields are set before the return to the front, since that is when the next check starts
    // and reads holdChecks.
    fake_->status = Status::denied;
    fake_->holdChecks = true;
    comeBackToTheFront();
    // One check came from opening the page and the second from the return. There is no waiting
    // here, so the check has to start while the signal is being emitted.
    QCOMPARE(fake_->checks, 2);
    QVERIFY(page_->showsSpinner());
    // The held check resumes and reads the status now, which is denied.
    Q_EMIT fake_->released();
    QTRY_VERIFY(!page_->showsSpinner());
    QCOMPARE(page_->statusText()->text(), i18n::tr(u"settings_notification_status_denied"));
    QVERIFY(page_->requestRow()->isActive());

    // The row has only just become active again, so the test waits until the pointer can reach it
    // before pressing.
    QTRY_VERIFY(test::pointerReaches(page_->requestRow()));
    QVERIFY(test::clickAsUser(page_->requestRow()));
    QCOMPARE(fake_->requests, 1);
    // Compared without waiting: the fake's request() has no suspension of its own, so its result
    // is expected on the page as soon as the click returns.
    QCOMPARE(page_->statusText()->text(), i18n::tr(u"settings_notification_status_granted"));
    QVERIFY(!page_->requestRow()->isActive());
    QCOMPARE(toasts.size(), 0);
  }

  // A failing check reads as denied without a toast; a reply without the permission's status reads
  // as denied; a failing request is a toast and keeps the status.
  void failures() {
    test::ToastCapture toasts;
    fake_->failCheck = true;
    showPage(fake_);
    QTRY_VERIFY(!page_->showsSpinner());
    QCOMPARE(page_->statusText()->text(), i18n::tr(u"settings_notification_status_denied"));
    QCOMPARE(toasts.size(), 0);

    // Limited is used because its request row is active, which the clicks below depend on.
    fake_->failCheck = false;
    fake_->status = Status::limited;
    comeBackToTheFront();
    QTRY_COMPARE(page_->statusText()->text(), i18n::tr(u"settings_notification_status_limited"));
    // The fake's status stays limited here, so the denied text can only come from how the page
    // reads the empty reply.
    fake_->requestAnswersNothing = true;
    QVERIFY(test::clickAsUser(page_->requestRow()));
    QTRY_COMPARE(page_->statusText()->text(), i18n::tr(u"settings_notification_status_denied"));
    QCOMPARE(toasts.size(), 0);

    // Cleared for clarity of the case: the request now fails outright, and the text must stay at
    // the denied left by the previous step.
    fake_->requestAnswersNothing = false;
    fake_->failRequest = true;
    QVERIFY(test::clickAsUser(page_->requestRow()));
    QTRY_COMPARE(toasts.size(), 1);
    // A failed request uses the same text as settings that could not be opened. The second value
    // is true for the failure toasts in these tests and false for the success ones.
    QCOMPARE(toasts[0],
             (QVariantList{i18n::tr(u"settings_notification_open_settings_failed"), true}));
    QCOMPARE(page_->statusText()->text(), i18n::tr(u"settings_notification_status_denied"));
  }

  // On this desktop: granted, and the system settings cannot be opened.
  void desktopPermission() {
    test::ToastCapture toasts;
    // Uses the real desktop implementation instead of the fake, so the result does not depend on
    // the fake's fields.
    showPage(std::make_shared<settings::DesktopNotificationPermission>());
    QTRY_VERIFY(!page_->showsSpinner());
    QCOMPARE(page_->statusText()->text(), i18n::tr(u"settings_notification_status_granted"));
    QVERIFY(test::clickAsUser(page_->openSettingsRow()));
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0],
             (QVariantList{i18n::tr(u"settings_notification_open_settings_failed"), true}));
  }

  // A check that ends after the page closed changes nothing (and touches nothing freed).
  void closedDuringCheck() {
    // Set before the page is shown so that its very first check is the one that waits.
    fake_->holdChecks = true;
    showPage(fake_);
    QVERIFY(page_->showsSpinner());
    // Destroys the page while its check is suspended. The test's own share of the fake keeps the
    // signal's sender alive for the next step.
    window_.reset();
    Q_EMIT fake_->released();
    // A closed page must no longer listen to the application state; if it did, checks would become
    // 2.
    comeBackToTheFront();
    QCOMPARE(fake_->checks, 1);
  }

  // The route opens the page; its rows lead on to the agent preferences and the privacy page.
  void reachedByItsRoute() {
    // Registry, router and view are declared in the order they depend on each other, so they are
    // destroyed in reverse and the view goes before the router it refers to.
    core::ServiceRegistry registry;
    core::Router router(registry, startup::appRoutes());
    core::RouterView view(router);
    core::Router::setRoot(&router);
    core::RouterView::setAnimationsEnabled(false);
    view.resize(1280, 800);
    router.toNamed(QStringLiteral("/settings/notifications"));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* page = qobject_cast<NotificationPermissionPage*>(view.currentPage());
    QVERIFY(page);
    QTRY_VERIFY(!page->showsSpinner());
    QVERIFY(test::clickAsUser(page->privacyRow()));
    QTRY_COMPARE(router.currentRouteName(), QStringLiteral("/settings/privacy"));
    router.pop();
    QTRY_COMPARE(router.currentRouteName(), QStringLiteral("/settings/notifications"));
    // Looked up again after the pop instead of reusing the earlier pointer, so the test does not
    // rely on the page widget having survived the navigation.
    page = qobject_cast<NotificationPermissionPage*>(view.currentPage());
    QVERIFY(page);
    QTRY_VERIFY(test::pointerReaches(page->agentNotificationsRow()));
    QVERIFY(test::clickAsUser(page->agentNotificationsRow()));
    QTRY_COMPARE(router.currentRouteName(), QStringLiteral("/settings/agent-notifications"));
    // The router is local to this test, so the root pointer is cleared before the router is
    // destroyed.
    core::Router::setRoot(nullptr);
  }

  // Covers two statuses with the two widths instead of doubling the images: 1280 is above 1000 and
  // shows granted, 700 shows the blocked text with the request row active.
  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        fake_->status = size.width() > 1000 ? Status::granted : Status::permanentlyDenied;
        showPage(fake_, size);
        // The image is taken only after the check has ended, so the spinner is not caught in it.
        QTRY_VERIFY(!page_->showsSpinner());
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("settings"),
                                  test::screenName(QStringLiteral("notification-permission"), look),
                                  size, look.dark)
                     .isEmpty());
        window_.reset();
      }
    }
    // Goes back to the default look so that tests run later do not inherit the last one.
    test::applyScreenLook({});
  }
};

YORB_TEST(NotificationPermissionPageTest)
#include "NotificationPermissionPageTest.moc"
