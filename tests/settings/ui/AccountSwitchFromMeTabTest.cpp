// The account switcher as a user reaches it: the Me tab's "Switch account" entry of a profile that
// two accounts signed in on, against the stand-in; the switch to the other account and the removal
// of one, all pressed through the window.
#include "DevService.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "../../startup/StartupTestSupport.h"
#include "auth/AuthService.h"
#include "auth/SavedAccountStore.h"
#include "auth/ui/AccountSwitcherPage.h"
#include "core/http/AppRegion.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"
#include "settings/ui/MePage.h"
#include "startup/AuthSessionWiring.h"
#include "startup/home/ui/HomeNavigationBars.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/ui/AppRoot.h"
#include "startup/ui/MainApp.h"
#include "store/LocalDb.h"

#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QtTest>

using namespace yorb;
using test::awaitTask;
using test::DevService;

class AccountSwitchFromMeTabTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  test::StartupFixture app_;
  std::unique_ptr<startup::AppRoot> root_;

  // Bob signs in on the profile, then Alice, as earlier runs of the application did: both are
  // saved, Alice is signed in.
  bool storeTwoSignedInAccounts() {
    core::ServiceRegistry registry;
    auth::AuthService earlier;
    yorb::startup::attachSessionServices(earlier, registry);
    const auto ready = awaitTask(earlier.init(app_.context->authStorage()));
    if (!ready || !ready->ok()) return false;
    for (const test::DevSeedAccount& account : {DevService::bob(), DevService::alice()}) {
      const auto signedIn = awaitTask(earlier.login(account.username, account.password));
      if (!signedIn || !signedIn->success) return false;
    }
    return true;
  }
  auth::AuthService* auth() const { return app_.registry->find<auth::AuthService>(); }
  QString route() const { return root_->mainApp()->currentRoute(); }
  startup::HomeShellPage* shell() const {
    return qobject_cast<startup::HomeShellPage*>(root_->mainApp()->routerView()->currentPage());
  }
  auth::AccountSwitcherPage* switcher() const {
    return qobject_cast<auth::AccountSwitcherPage*>(root_->mainApp()->routerView()->currentPage());
  }
  template <class T> T* shown(const QString& name = {}) const {
    for (T* w : root_->findChildren<T*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // The account rows of the open switcher by user id, in their order.
  QStringList rowIds() const {
    QStringList ids;
    if (auth::AccountSwitcherPage* page = switcher())
      for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("accountRow")))
        if (row->isVisible()) ids << row->property("userId").toString();
    return ids;
  }
  QWidget* row(const QString& id) const {
    for (QWidget* r : switcher()->findChildren<QWidget*>(QStringLiteral("accountRow")))
      if (r->isVisible() && r->property("userId").toString() == id) return r;
    return nullptr;
  }
  // The Me tab through the rail (or the bottom bar), then its "Switch account" entry.
  [[nodiscard]] bool openSwitcherFromMeTab() {
    if (!QTest::qWaitFor([this] { return shell() != nullptr; }, 10000)) return false;
    startup::HomeNavigationBar* bar =
        shell()->rail()->isVisible() ? shell()->rail() : shell()->bottomBar();
    if (!test::clickAsUser(bar, bar->itemRect(4).center().toPoint())) return false;
    settings::MePage* page = nullptr;
    if (!QTest::qWaitFor([&] { return (page = shown<settings::MePage>()) != nullptr; }, 5000))
      return false;
    core::SettingsTile* entry = page->switchAccountEntry();
    if (!entry || entry->objectName() != QStringLiteral("meSwitchAccount")) return false;
    page->findChild<QScrollArea*>(QStringLiteral("home_profile_scroll"))
        ->ensureWidgetVisible(entry);
    if (!QTest::qWaitFor([entry] { return test::pointerReaches(entry); }, 5000)) return false;
    if (!test::clickAsUser(entry)) return false;
    return QTest::qWaitFor([this] { return switcher() && rowIds().size() > 0; }, 5000);
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    core::RouterView::setAnimationsEnabled(false);
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }
  void init() {
    core::Preferences::resetForTesting();
    i18n::setCurrentAppLocale(i18n::AppLocale{"en", "US"});
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {svc_->baseUrl().toString(), svc_->wsUrl().toString()});
    app_.profile = std::make_unique<QTemporaryDir>();
    app_.start();
    QVERIFY(storeTwoSignedInAccounts());
    root_ = std::make_unique<startup::AppRoot>(*app_.context);
    core::OverlayHost::install(root_.get());
    root_->resize(1280, 800);
    root_->start();
    QTRY_VERIFY_WITH_TIMEOUT(root_->mainApp() && shell(), 10000);
    root_->show();
    QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
  }
  void cleanup() {
    root_.reset();
    app_.stop();
    http::resetRegionEndpoints();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
    core::Preferences::resetForTesting();
  }

  // Both accounts are listed, the signed-in one marked; a press on the other switches to it and
  // the home shell comes back as that account; the removed account leaves the list.
  void switchesAndRemovesFromTheMeTab() {
    const QString alice = DevService::alice().id, bob = DevService::bob().id;
    QCOMPARE(auth()->currentUserId(), std::optional(alice));
    QVERIFY(openSwitcherFromMeTab());
    QCOMPARE(route(), QStringLiteral("/settings/accounts"));
    QTRY_COMPARE(rowIds(), (QStringList{alice, bob}));
    QVERIFY(row(alice)->findChild<QWidget*>(QStringLiteral("currentMarker")));
    QVERIFY(!row(bob)->findChild<QWidget*>(QStringLiteral("currentMarker")));

    QTRY_VERIFY(test::pointerReaches(row(bob)));
    QVERIFY(test::clickAsUser(row(bob)));
    QTRY_COMPARE_WITH_TIMEOUT(route(), QStringLiteral("/home"), 10000);
    QCOMPARE(auth()->currentUserId(), std::optional(bob));
    QCOMPARE(root_->mainApp()->router()->depth(), 1);

    QVERIFY(openSwitcherFromMeTab());
    QTRY_COMPARE(rowIds(), (QStringList{bob, alice}));
    QVERIFY(row(bob)->findChild<QWidget*>(QStringLiteral("currentMarker")));
    auto* remove = row(alice)->findChild<QWidget*>(QStringLiteral("removeAccountButton"));
    QVERIFY(remove);
    QTRY_VERIFY(test::pointerReaches(remove));
    QVERIFY(test::clickAsUser(remove));
    QPushButton* confirm = nullptr;
    QTRY_VERIFY((confirm = shown<QPushButton>(QStringLiteral("confirmButton"))) != nullptr);
    QCOMPARE(confirm->text(), i18n::tr(u"account_switch_remove_confirm"));
    QTRY_VERIFY(test::pointerReaches(confirm));
    QVERIFY(test::clickAsUser(confirm));
    QTRY_COMPARE(rowIds(), QStringList{bob});
    QCOMPARE(route(), QStringLiteral("/settings/accounts"));
    QCOMPARE(auth()->currentUserId(), std::optional(bob));
    const auto saved = awaitTask(auth()->savedAccounts()->loadSerialized());
    QVERIFY(saved);
    QCOMPARE(saved->size(), 1);
    QCOMPARE(saved->first().userId, bob);
  }

  // The switcher opened from the Me tab, in English and Chinese, light and dark.
  void screens() {
    QVERIFY(openSwitcherFromMeTab());
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      // The running application takes the look as a user's switch of theme and language.
      test::applyScreenLook(look);
      QEvent change(QEvent::LanguageChange);
      QCoreApplication::sendEvent(root_.get(), &change);
      QTRY_VERIFY(switcher() && rowIds().size() == 2);
      QVERIFY(!test::grabScreen(root_.get(), QStringLiteral("settings"),
                                test::screenName(QStringLiteral("account-switcher-from-me"), look),
                                {1280, 800}, look.dark)
                   .isEmpty());
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(AccountSwitchFromMeTabTest)
#include "AccountSwitchFromMeTabTest.moc"
