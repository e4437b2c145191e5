/*
 * Runs the notification settings page against a development service with a signed-in user, and
 * checks which switches appear, how they follow the service's answers and what is left after
 * sign-out. Before each test init() builds the service, the sign-in and the preferences service on
 * top of one another. A test scripts a response if it needs one, creates the page over prefs_ and
 * lets the event loop run until the load has ended. userId_ is shared with the session, so a test
 * signs out by clearing it.
 */
#include "DevService.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/i18n/Translations.h"
#include "core/push/NotificationPrefsService.h"
#include "core/push/ui/AgentNotificationSettingsPage.h"
#include "core/ui/SettingsSection.h"

#include <QLabel>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::core;
using test::DevService;
using Json = nlohmann::json;

class AgentNotificationSettingsPageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DevService> svc_;
  // Built on *svc_, and prefs_ takes its client binder from here, so the three are declared in the
  // order they depend on each other.
  std::unique_ptr<test::SignedInAuth> auth_;
  std::unique_ptr<NotificationPrefsService> prefs_;
  // The session's callback reads this field at the time of the call, so a change after init()
  // takes effect without a new session.
  QString userId_;

  // Scripts the answer to a GET of the preferences. Despite the name failNext, the status is 200
  // and the body a normal envelope around the list. Call it before the page is shown, since
  // showing starts the load.
  void serveOnce(Json list) {
    QVERIFY(svc_->failNext("/notification-prefs",
                           Json{{"method", "GET"},
                                {"status", 200},
                                {"body", Json{{"code", 0}, {"msg", "ok"}, {"data", list}}}}));
  }
  // Keeps the order of page.switches(), so comparing the result checks the order of the rows as
  // well as their keys.
  static QStringList shownKeys(const AgentNotificationSettingsPage& page) {
    QStringList keys;
    for (const auto& [key, control] : page.switches())
      keys << key;
    return keys;
  }
  // Gives null when the key has no row. Tests look a switch up again after a change instead of
  // relying on the old pointer still being the one shown.
  static SettingsSwitch* switchOf(const AgentNotificationSettingsPage& page, const QString& key) {
    for (const auto& [k, control] : page.switches())
      if (k == key) return control;
    return nullptr;
  }
  // The page loads after its first frame; true once the list is shown.
  bool loaded(AgentNotificationSettingsPage& page) {
    page.show();
    // Both conditions are needed: before the load starts loading() may already be false, and only
    // the rows tell that it has happened. A page with an empty list would time out here, so the
    // empty cases wait on prefs() instead.
    return QTest::qWaitFor([&] { return !prefs_->loading() && !page.switches().isEmpty(); }, 5000);
  }

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    auth_ = std::make_unique<test::SignedInAuth>(*svc_, DevService::alice());
    userId_ = DevService::alice().id;
    prefs_ = std::make_unique<NotificationPrefsService>();
    NotificationPrefsService::Session session;
    session.bindHttpClient = auth_->binder();
    session.currentUserId = [this] { return userId_; };
    QVERIFY(test::finish(prefs_->init(std::move(session))));
  }
  // The reverse of init(): what uses the service goes before the service itself.
  void cleanup() {
    prefs_.reset();
    auth_.reset();
    svc_.reset();
  }

  // The table's order; an unknown key and an event without a preference are not shown;
  // approval is on and locked whatever the service says.
  void showsTheKnownEventsInOrder() {
    // The list is sent out of the expected order and with approval off, so a page that merely
    // copied the answer would fail the checks below.
    serveOnce(Json::array({Json{{"event_key", "task_failed"}, {"enabled", false}},
                           Json{{"event_key", "approval_requested"}, {"enabled", false}},
                           Json{{"event_key", "brand_new"}, {"enabled", true}},
                           Json{{"event_key", "agent_question"}, {"enabled", true}}}));
    AgentNotificationSettingsPage page(prefs_.get());
    page.resize(480, 720);
    QVERIFY(loaded(page));
    QCOMPARE(shownKeys(page), (QStringList{"approval_requested", "agent_question", "task_failed"}));
    SettingsSwitch* approval = switchOf(page, "approval_requested");
    QVERIFY(approval->isChecked());
    QVERIFY(!approval->isEnabled());
    QVERIFY(switchOf(page, "agent_question")->isChecked());
    QVERIFY(!switchOf(page, "task_failed")->isChecked());
  }

  // A switch moves once the service confirmed; a refusal toasts and leaves it where it was.
  void switchFollowsTheService() {
    test::ToastCapture toasts;
    AgentNotificationSettingsPage page(prefs_.get());
    page.resize(480, 720);
    QVERIFY(loaded(page));
    SettingsSwitch* online = switchOf(page, "agent_online");
    QVERIFY(!online->isChecked());
    online->click();
    // Still off right after the click: the reply can only be handled once the event loop runs,
    // which the next line lets it do.
    QVERIFY(!online->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(switchOf(page, "agent_online")->isChecked(), 5000);

    // Set up only after the first switch has been confirmed, so that the refusal meets the second
    // PUT and not the first.
    QVERIFY(svc_->failNext("/notification-prefs", Json{{"method", "PUT"}, {"status", 500}}));
    SettingsSwitch* completed = switchOf(page, "task_completed");
    QVERIFY(completed->isChecked());
    completed->click();
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 5000);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"agent_notif_save_failed"), true}));
    QVERIFY(switchOf(page, "task_completed")->isChecked());
  }

  // Signed out, the page clears what an earlier user left and shows the empty text.
  void signedOutShowsEmpty() {
    // Loads as the signed-in user first, so that there is something to clear; otherwise the wait
    // for an empty list could pass without the page doing anything.
    QVERIFY(test::finish(prefs_->load()));
    userId_.clear();
    AgentNotificationSettingsPage page(prefs_.get());
    page.show();
    QTRY_VERIFY_WITH_TIMEOUT(prefs_->prefs().isEmpty(), 5000);
    auto* empty = page.findChild<QLabel*>(QStringLiteral("agentNotifEmpty"));
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->text(), i18n::tr(u"agent_notif_empty"));
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(640, 720), QSize(400, 720)}) {
        // A new page for each look and size, so that it is built under the look it is pictured in.
        AgentNotificationSettingsPage page(prefs_.get());
        page.resize(size);
        QVERIFY(loaded(page));
        const QString name = test::screenName(QStringLiteral("agent_notifications"), look);
        QVERIFY(!test::grabScreen(&page, "core", name, size, look.dark).isEmpty());
      }
    }
    // The look outlives the pages, so it is put back before the signed-out picture, which is taken
    // in the default look only.
    test::applyScreenLook({});
    userId_.clear();
    AgentNotificationSettingsPage empty(prefs_.get());
    empty.resize(400, 720);
    empty.show();
    QTRY_VERIFY_WITH_TIMEOUT(prefs_->prefs().isEmpty(), 5000);
    QVERIFY(!test::grabScreen(&empty, "core", "agent_notifications_empty", QSize(400, 720), false)
                 .isEmpty());
  }
};

YORB_TEST(AgentNotificationSettingsPageTest)
#include "AgentNotificationSettingsPageTest.moc"
