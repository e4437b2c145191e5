// The help, privacy and about pages as a user reaches them by their routes against the stand-in:
// the documents opened in the (fake) browser, the version chip and its one check at a time, and
// the account deleted from the privacy page after a wrong word and then the user name; and the
// pages' screens with the deletion dialog.
#include "../../auth/AuthTestBench.h"
#include "FakeAppUpdater.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/links/LinkOpener.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"
#include "core/update/AppUpdateService.h"
#include "core/update/DesktopAutoUpdaterService.h"
#include "core/views/VersionText.h"
#include "settings/AboutPageState.h"
#include "settings/ServiceSiteLinks.h"
#include "settings/ui/AboutPage.h"
#include "settings/ui/SettingsLinkPages.h"
#include "startup/ui/AppRoutes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using test::awaitTask;
using test::DevService;

namespace {

// An updater whose interactive check waits until the test lets it end.
class HeldCheckUpdater : public QObject, public test::FakeAppUpdater {
  Q_OBJECT
public:
  // A background check succeeds at once and leaves no entry in calls, so the count of "check
  // interactive" covers just the checks a user started. The entry is added before the wait, which
  // makes a running check countable.
  core::Task<core::Outcome<void>> checkForUpdates(bool inBackground) override {
    if (inBackground) co_return core::Outcome<void>::success();
    calls << QStringLiteral("check interactive");
    co_await core::awaitSignal(this, &HeldCheckUpdater::released);
    co_return core::Outcome<void>::success();
  }
Q_SIGNALS:
  // Emitted by the test to end the interactive check that is waiting.
  void released();
};

// Returns the first match inside a visible overlay entry, or nullptr when there is no host, no
// visible entry or no such child. The null result lets callers poll it for a dialog to appear, and
// poll its negation for the dialog to go away.
template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

// Picks the tiles that carry a "link" property and skips other settings rows. They come in the
// order of the widget tree, which the document test relies on when it compares by position.
QList<core::SettingsTile*> linkRows(QWidget* page) {
  QList<core::SettingsTile*> rows;
  for (core::SettingsTile* tile : page->findChildren<core::SettingsTile*>())
    if (tile->property("link").isValid()) rows << tile;
  return rows;
}

} // namespace

// The bench supplies the registry and a signed-in account, and open() puts a router and a view on
// top of it. A test therefore starts at a route, and close() takes the upper layers down again.
class SettingsLinkPagesTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // Has to outlive router_, which is built on the bench's registry; cleanup() keeps to that order.
  std::unique_ptr<test::AuthTestBench> bench_;
  std::unique_ptr<core::Router> router_;
  std::unique_ptr<core::RouterView> view_;
  // Addresses handed to the replaced URL launcher, in the order they were opened.
  QList<QUrl> browser_;

  // Run close() before opening another route: assigning router_ here destroys the old router while
  // an old view_ would still refer to it.
  void open(const char* route, QSize size = QSize(1280, 800)) {
    router_ = std::make_unique<core::Router>(bench_->registry, startup::appRoutes());
    view_ = std::make_unique<core::RouterView>(*router_);
    core::Router::setRoot(router_.get());
    core::OverlayHost::install(view_.get());
    view_->resize(size);
    router_->toNamed(QString::fromLatin1(route));
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
  }
  // Gives nullptr when another kind of page is current, which screens() uses to tell the routes
  // apart.
  template <class T> T* page() const { return qobject_cast<T*>(view_->currentPage()); }
  // The view goes before the router it refers to, and the root pointer is cleared before its
  // router is destroyed. A second call finds empty pointers and does no harm, so a test may close
  // early and leave cleanup() as it is.
  void close() {
    view_.reset();
    core::Router::setRoot(nullptr);
    router_.reset();
  }
  // The about page's update check against a held updater.
  std::shared_ptr<HeldCheckUpdater> installUpdater() {
    // Call it before open(), so that the services are in the registry when the about page is
    // built. The held updater is returned for the test to release and count; a null result means
    // the desktop service did not finish init().
    bench_->registry.put(new core::AppUpdateService);
    auto held = std::make_shared<HeldCheckUpdater>();
    auto* desktop = bench_->registry.put(new core::DesktopAutoUpdaterService(held));
    if (!test::awaitDone(desktop->init())) return nullptr;
    return held;
  }

private Q_SLOTS:
  void initTestCase() {
    // Set before the database factory is initialised, so that data placed by this variable lands
    // in the temporary directory and not in the user's own.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    core::RouterView::setAnimationsEnabled(false);
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }
  void init() {
    // With an empty table the toasts show the bare keys, which is why the deletion test compares
    // them with key strings.
    i18n::setTranslationTable({});
    bench_ = std::make_unique<test::AuthTestBench>();
    QVERIFY(bench_->start());
    QVERIFY(bench_->signIn(DevService::alice()));
    browser_.clear();
    // Records the address and reports success, so no real browser starts.
    core::setUrlLauncher([this](const QUrl& url) {
      browser_ << url;
      return true;
    });
  }
  // Pages and router go before the bench they use. The launcher is replaced as well, because the
  // lambda holds a pointer to this test object.
  void cleanup() {
    close();
    core::setUrlLauncher({});
    bench_.reset();
  }

  // The order within each list matters: help has "/support" first, while about has it last.
  void documentsOpened_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("help") << "/settings/help"
                          << QStringList{"/support", "/legal/privacy-policy",
                                         "/legal/terms-of-service"};
    QTest::newRow("privacy") << "/settings/privacy"
                             << QStringList{"/legal/privacy-policy", "/legal/terms-of-service",
                                            "/legal/account-deletion"};
    QTest::newRow("about") << "/settings/about"
                           << QStringList{"/legal/privacy-policy", "/legal/terms-of-service",
                                          "/support"};
  }
  // Each row, pressed, hands its document at the service's site to the browser, in page order.
  void documentsOpened() {
    QFETCH(QString, route);
    QFETCH(QStringList, paths);
    test::ToastCapture toasts;
    open(qPrintable(route));
    QWidget* shown = view_->currentPage();
    QVERIFY(shown);
    const QList<core::SettingsTile*> rows = linkRows(shown);
    // Checked before any click, so a missing or extra row is reported as a count and not as a
    // wrong address.
    QCOMPARE(rows.size(), paths.size());
    for (core::SettingsTile* row : rows) {
      QVERIFY(test::pointerReaches(row));
      QVERIFY(test::clickAsUser(row));
    }
    // Waits for all the addresses before indexing into browser_. Since the rows were pressed from
    // top to bottom, entry i must belong to paths[i].
    QTRY_COMPARE(browser_.size(), paths.size());
    for (int i = 0; i < paths.size(); ++i)
      QCOMPARE(browser_[i].toString(), settings::serviceSiteUrl(paths[i]));
    QCOMPARE(toasts.size(), 0);
  }

  // The chip shows "version (build)"; a second tap during a check starts nothing; the spinner
  // shows while it runs; a check ending after the page closed changes nothing.
  void versionChip() {
    // The updater must be in place before the page opens.
    const std::shared_ptr<HeldCheckUpdater> held = installUpdater();
    QVERIFY(held);
    test::ToastCapture toasts;
    open("/settings/about");
    auto* about = page<settings::AboutPage>();
    QVERIFY(about);
    // Loaded separately through the same function the application offers, so no version is written
    // into the test.
    const auto version = awaitTask(core::loadAppVersionText());
    QVERIFY(version && !version->isEmpty());
    QTRY_COMPARE(about->versionChip()->text(), *version);
    QVERIFY(!about->versionChip()->showsSpinner());
    QVERIFY(test::clickAsUser(about->versionChip()));
    // Holds without waiting, because the updater keeps the check suspended until released() is
    // emitted.
    QVERIFY(about->state().checking());
    QVERIFY(about->versionChip()->showsSpinner());
    QVERIFY(test::clickAsUser(about->versionChip()));
    // Two clicks but one entry: the second arrived while the first check was still held.
    QCOMPARE(held->calls.count(QStringLiteral("check interactive")), 1);
    Q_EMIT held->released();
    QTRY_VERIFY(!about->versionChip()->showsSpinner());

    // Starts a new check after the first has ended, which shows that the chip can be used again
    // and brings the final count to 2.
    QVERIFY(test::clickAsUser(about->versionChip()));
    QVERIFY(about->state().checking());
    // Destroys the page in the middle of the check, so about must not be used from here on. The
    // updater is still alive through held, and the late end must raise no toast.
    close();
    Q_EMIT held->released();
    QCOMPARE(held->calls.count(QStringLiteral("check interactive")), 2);
    QCOMPARE(toasts.size(), 0);
  }

  // A wrong word (the user name in another case) keeps the dialog open and the account; the user
  // name deletes the account and leaves only "/login".
  void accountDeletedFromThePrivacyPage() {
    test::ToastCapture toasts;
    open("/settings/privacy");
    auto* privacy = page<settings::PrivacyPage>();
    QVERIFY(privacy);
    QVERIFY(test::pointerReaches(privacy->deleteButton()));
    QVERIFY(test::clickAsUser(privacy->deleteButton()));
    QLineEdit* field = nullptr;
    // The dialog may appear a little after the click, so the lookup is repeated and the pointer is
    // kept from the attempt that succeeds.
    QTRY_VERIFY((field = onOverlay<QLineEdit>(QStringLiteral("accountDeletionField"))));
    auto* remove = onOverlay<QPushButton>(QStringLiteral("deleteButton"));
    QVERIFY(remove);
    QTRY_VERIFY(test::pointerReaches(remove));
    // The test does not click the field: the dialog has to give it the focus itself.
    QTRY_VERIFY(field->hasFocus());
    // Differs from the account's name in the first letter's case only, so the comparison must be
    // case-sensitive.
    QTest::keyClicks(field, QStringLiteral("Alice"));
    QVERIFY(test::clickAsUser(remove));
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0],
             (QVariantList{QStringLiteral("account_delete_confirmation_mismatch"), true}));
    QCOMPARE(field->text(), QStringLiteral("Alice"));
    QVERIFY(onOverlay<QLineEdit>(QStringLiteral("accountDeletionField")));
    // The mismatch is caught before the service is asked: no request went to the account's
    // address.
    QCOMPARE(bench_->requestCount("/users/me"), 0);

    // Selects the wrong word so that the typing replaces it instead of adding to it.
    field->selectAll();
    // The surrounding spaces are deliberate: " alice " must be accepted as alice.
    QTest::keyClicks(field, QStringLiteral(" alice "));
    QVERIFY(test::clickAsUser(remove));
    QTRY_COMPARE(toasts.size(), 2);
    QCOMPARE(toasts[1], (QVariantList{QStringLiteral("account_delete_success"), false}));
    QTRY_COMPARE(router_->currentRouteName(), QStringLiteral("/login"));
    // Nothing may be left below the login page, or going back would lead to pages of the deleted
    // account.
    QVERIFY(!router_->canPop());
    QVERIFY(!bench_->authService().isLoggedIn());
    QTRY_VERIFY(!onOverlay<QLineEdit>(QStringLiteral("accountDeletionField")));
  }

  // Each look and width goes through the three routes, and the privacy page gives a second image
  // with the deletion dialog open.
  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        for (const char* route : {"/settings/help", "/settings/privacy", "/settings/about"}) {
          open(route, size);
          // Drops the ten characters of "/settings/", so "/settings/help" becomes "help" in the
          // image name.
          const QString name = QString::fromLatin1(route).mid(10);
          // The chip reads "--" until the version has been loaded; waiting for that keeps the
          // placeholder out of the image.
          if (auto* about = page<settings::AboutPage>())
            QTRY_VERIFY(about->versionChip()->text() != QLatin1String("--"));
          QVERIFY(!test::grabScreen(view_.get(), QStringLiteral("settings"),
                                    test::screenName(name, look), size, look.dark)
                       .isEmpty());
          if (auto* privacy = page<settings::PrivacyPage>()) {
            QVERIFY(test::clickAsUser(privacy->deleteButton()));
            QLineEdit* field = nullptr;
            QTRY_VERIFY((field = onOverlay<QLineEdit>(QStringLiteral("accountDeletionField"))));
            // Waits until the pointer can reach the field, so the dialog is in place before the
            // image is taken.
            QTRY_VERIFY(test::pointerReaches(field));
            QVERIFY(!test::grabScreen(view_.get(), QStringLiteral("settings"),
                                      test::screenName(QStringLiteral("account-deletion"), look),
                                      size, look.dark)
                         .isEmpty());
          }
          // Needed on each pass, because the next open() expects no view to be left over.
          close();
        }
      }
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(SettingsLinkPagesTest)
#include "SettingsLinkPagesTest.moc"
