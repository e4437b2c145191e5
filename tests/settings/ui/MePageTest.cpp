// The me page as a user reaches it in the running application: the rail's Me tab of a signed-in
// account against the stand-in, its profile header, the avatar preview and change, each of the
// eight entries and the log-out back to "/login".
#include "DevService.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "../../startup/StartupTestSupport.h"
#include "auth/AccountRequests.h"
#include "auth/AuthService.h"
#include "chat/MessageRowLabels.h"
#include "core/http/AppRegion.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"
#include "core/views/AvatarColor.h"
#include "settings/MePageController.h"
#include "settings/ui/MeAvatar.h"
#include "settings/ui/MePage.h"
#include "startup/AuthSessionWiring.h"
#include "startup/home/ui/HomeNavigationBars.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/ui/AppRoot.h"
#include "startup/ui/MainApp.h"
#include "store/LocalDb.h"

#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb;
using settings::MeAvatar;
using settings::MePage;
using test::awaitTask;
using test::DevService;

// Runs the whole application for each test. init() starts a local service, points the application
// at it and stores a signed-in session; openMeTab() then starts the application on that session
// and clicks its way to the page. root_ is built on app_.context, so it has to go before app_
// stops, and as the last member it is also destroyed first.
class MePageTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  QTemporaryDir files_;
  std::unique_ptr<DevService> svc_;
  test::StartupFixture app_;
  std::unique_ptr<startup::AppRoot> root_;

  // Signs the account (alice) in on the profile, as an earlier run of the application did.
  bool storeSignedInSession(const test::DevSeedAccount& account = DevService::alice()) {
    // A short-lived service signs in on the application's own auth storage and is gone on return.
    // Only the stored session remains, and the application finds it when it starts. False means
    // that the storage did not open or the login was refused.
    core::ServiceRegistry registry;
    auth::AuthService earlier;
    yorb::startup::attachSessionServices(earlier, registry);
    const auto ready = awaitTask(earlier.init(app_.context->authStorage()));
    if (!ready || !ready->ok()) return false;
    const auto signedIn = awaitTask(earlier.login(account.username, account.password));
    return signedIn && signedIn->success;
  }
  QString route() const { return root_->mainApp()->currentRoute(); }
  // Null while another page, or none, is current; openMeTab() waits on that. The main app must
  // exist before this is called.
  startup::HomeShellPage* shell() const {
    return qobject_cast<startup::HomeShellPage*>(root_->mainApp()->routerView()->currentPage());
  }
  // Finds the first visible widget of a type. Hidden ones are skipped because a closed dialog or a
  // page behind another may still be in the tree. The default null name matches every object name.
  template <class T> T* shown(const QString& name = {}) const {
    for (T* w : root_->findChildren<T*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // Starts the application signed in and opens the Me tab through the rail.
  MePage* openMeTab(QSize size) {
    // Returns null when a step fails or times out, so callers check the result before using the
    // page.
    root_ = std::make_unique<startup::AppRoot>(*app_.context);
    core::OverlayHost::install(root_.get());
    root_->resize(size);
    root_->start();
    // The main app is tested first because shell() reads through it. The window is shown only once
    // the home page is in place.
    if (!QTest::qWaitFor([this] { return root_->mainApp() && shell(); }, 10000)) return nullptr;
    root_->show();
    if (!QTest::qWaitForWindowExposed(root_.get())) return nullptr;
    // The layout shows a rail or a bottom bar depending on the window's size, so the visible one
    // is clicked.
    startup::HomeNavigationBar* bar =
        shell()->rail()->isVisible() ? shell()->rail() : shell()->bottomBar();
    // Items count from zero, so 4 is the fifth item, the Me tab.
    if (!test::clickAsUser(bar, bar->itemRect(4).center().toPoint())) return nullptr;
    MePage* page = nullptr;
    // The result of the wait is not needed: after a timeout page is still null, and that is what
    // is returned.
    QTest::qWaitFor([&] { return (page = shown<MePage>()) != nullptr; }, 5000);
    return page;
  }
  // Writes a plain 64 by 64 picture to upload. The path is empty when saving fails.
  QString pngFile(const QString& name) {
    QImage image(QSize(64, 64), QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    const QString path = files_.filePath(name);
    return image.save(path, "PNG") ? path : QString();
  }

private Q_SLOTS:
  void initTestCase() {
    // Set before any service or database is created, so data paths taken from this variable fall
    // in the temporary directory.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    // Without transitions a page is in its final place as soon as the route changes, and clicks do
    // not land on a moving one.
    core::RouterView::setAnimationsEnabled(false);
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }
  void init() {
    // Preferences and locale are shared by the whole process, so each test sets them back before
    // the application reads them. The expected texts rely on English.
    core::Preferences::resetForTesting();
    i18n::setCurrentAppLocale(i18n::AppLocale{"en", "US"});
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    // Both regions lead to the local service, so the test does not depend on which one the
    // application picks. This has to come before the sign-in, which already sends requests.
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {svc_->baseUrl().toString(), svc_->wsUrl().toString()});
    // A new directory for each test, set before start(), so no session or setting carries over
    // from the test before.
    app_.profile = std::make_unique<QTemporaryDir>();
    app_.start();
    QVERIFY(storeSignedInSession());
  }
  void cleanup() {
    // The reverse of the set-up: the widgets go first, then the context they use, then the
    // process-wide endpoints, database user and preferences.
    root_.reset();
    app_.stop();
    http::resetRegionEndpoints();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
    core::Preferences::resetForTesting();
  }

  // The header shows the signed-in account; the About entry its version text.
  void headerShowsTheAccount() {
    MePage* page = openMeTab({1280, 800});
    QVERIFY(page);
    settings::MeProfileHeader* header = page->header();
    // The header fills in after the page appears, so the first comparison polls; the ones after it
    // read the same loaded account.
    QTRY_COMPARE(header->nameText(), DevService::alice().nickname);
    QCOMPARE(header->handleText(), "@" + DevService::alice().username);
    QCOMPARE(header->emailText(), DevService::alice().email);
    QCOMPARE(header->introductionText(), QString());
    QVERIFY(header->avatar()->showsLetter());
    // "--" stands in the entry until the version is known.
    QTRY_VERIFY(page->versionText() != QStringLiteral("--"));
    QCOMPARE(page->entries().size(), 8);
  }

  // One user, one colour: the letter avatar is coloured as the user's own messages in chats, by
  // the user id (carol's name and id fall on different colours; alice's do not).
  void letterAvatarTakesTheColourOfTheUserInChats() {
    const test::DevSeedAccount carol = DevService::carol();
    // init() has already signed alice in on this storage. The second sign-in replaces that
    // session, so the application starts as carol.
    QVERIFY(storeSignedInSession(carol));
    MePage* page = openMeTab({1280, 800});
    QVERIFY(page);
    MeAvatar* avatar = page->header()->avatar();
    QTRY_COMPARE(avatar->letterName(), carol.nickname);
    // Guards the test itself: if carol's id and nickname gave the same colour, the comparison
    // below would pass for an avatar coloured by name.
    QVERIFY(core::avatarColorFor(carol.id) != core::avatarColorFor(carol.nickname));
    // The expected colour goes through the key function used for chat messages, so the two places
    // cannot drift apart unnoticed.
    QCOMPARE(avatar->letterColor(),
             core::avatarColorFor(chat::messageSenderColorKey(carol.id, true, carol.id, 1)));
  }

  // An introduction of several lines shows each of them on its own line, up to three; a blank
  // line between them takes no room.
  void headerShowsTheIntroductionsLines() {
    // Mixes both kinds of line end. Split at them the text has four pieces, one of them empty;
    // dropping that one leaves the three lines expected below.
    const QString introduction =
        QStringLiteral("Sails small boats and writes about harbours.\r\nLikes early ferries and "
                       "late trains.\n\nAsk her about the north pier.");
    {
      // As an earlier run of the application did: the profile edited and stored.
      core::ServiceRegistry registry;
      // The enclosing block ends this service before the application opens the same storage.
      auth::AuthService earlier;
      yorb::startup::attachSessionServices(earlier, registry);
      const auto ready = awaitTask(earlier.init(app_.context->authStorage()));
      QVERIFY(ready && ready->ok());
      const auto signedIn =
          awaitTask(earlier.login(DevService::alice().username, DevService::alice().password));
      QVERIFY(signedIn && signedIn->success);
      // The request carries the nickname as well, so the present one is sent along to keep it.
      const auto saved = awaitTask(
          auth::updateProfileRequest(earlier, introduction, DevService::alice().nickname));
      QVERIFY(saved && saved->success);
    }
    MePage* page = openMeTab({1280, 800});
    QVERIFY(page);
    settings::MeProfileHeader* header = page->header();
    const QStringList lines{QStringLiteral("Sails small boats and writes about harbours."),
                            QStringLiteral("Likes early ferries and late trains."),
                            QStringLiteral("Ask her about the north pier.")};
    QTRY_COMPARE(header->introductionLines(), lines);
    QVERIFY(!test::grabScreen(root_.get(), QStringLiteral("settings"),
                              QStringLiteral("me-introduction"), {1280, 800}, false)
                 .isEmpty());
  }

  // Pairs each entry's object name with the route it opens, one row for each of the eight entries.
  void entriesOpenTheirPages_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("route");
    QTest::newRow("account settings") << "meAccountSettings"
                                      << "/settings";
    QTest::newRow("own QR card") << "meMyQr"
                                 << "/my-qr";
    QTest::newRow("password") << "meChangePassword"
                              << "/change-password";
    QTest::newRow("notifications") << "meNotifications"
                                   << "/settings/notifications";
    QTest::newRow("privacy") << "mePrivacy"
                             << "/settings/privacy";
    QTest::newRow("storage") << "meStorage"
                             << "/settings/storage";
    QTest::newRow("help") << "meHelp"
                          << "/settings/help";
    QTest::newRow("about") << "meAbout"
                           << "/settings/about";
  }
  void entriesOpenTheirPages() {
    QFETCH(QString, entry);
    QFETCH(QString, route);
    MePage* page = openMeTab({1280, 800});
    QVERIFY(page);
    // The route of the Me tab is kept to compare with after going back. The explicit this is
    // needed because the fetched column named route hides the method.
    const QString home = this->route();
    auto* tile = page->findChild<core::SettingsTile*>(entry);
    QVERIFY(tile);
    // An entry further down may lie outside the visible part of the scroll area, where a click at
    // its position would miss it.
    page->findChild<QScrollArea*>(QStringLiteral("home_profile_scroll"))->ensureWidgetVisible(tile);
    QTRY_VERIFY(test::pointerReaches(tile));
    QVERIFY(test::clickAsUser(tile));
    QTRY_COMPARE(this->route(), route);
    // Going back must lead to the same tab, not merely to the home page.
    QVERIFY(core::Router::root()->pop());
    QTRY_COMPARE(this->route(), home);
  }

  // The header's avatar opens the preview; its avatar offers the sources, and the picture chosen
  // goes up through the crop dialog: the header then loads the new, versioned URL.
  void avatarChangesThroughThePreview() {
    MePage* page = openMeTab({1280, 800});
    QVERIFY(page);
    // Taken from the running application's registry, so the change below affects the controller
    // that the visible page uses.
    auto* controller = core::Router::root()->registry().find<settings::MePageController>();
    QVERIFY(controller);
    // Works on a copy and replaces one callback, so the preview, the source sheet and the crop
    // dialog remain the application's own.
    settings::MePageSurface surface = controller->surface();
    const QString picture = pngFile(QStringLiteral("face.png"));
    // Answers at once with the prepared file in place of a system file dialog. The flag is
    // ignored, so either source gives the same picture. A coroutine lambda reads its captures from
    // the lambda object, which therefore has to live until the task ends; the surface holds it.
    surface.pickImage = [picture](bool) -> core::Task<std::optional<QString>> {
      co_return picture;
    };
    controller->setSurface(std::move(surface));
    test::ToastCapture toasts;

    MeAvatar* avatar = page->header()->avatar();
    QVERIFY(test::clickAsUser(avatar));
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = shown<QWidget>(QStringLiteral("avatarPreviewDialog"))) != nullptr);
    auto* large = dialog->findChild<MeAvatar*>(QStringLiteral("avatarPreviewImage"));
    QVERIFY(large);
    QCOMPARE(large->width(), 420);
    QCOMPARE(large->letterName(), DevService::alice().nickname);
    // The preview must use the same colour key as the small avatar, not choose one of its own.
    QCOMPARE(large->letterColor(), avatar->letterColor());
    QVERIFY(!test::grabScreen(root_.get(), QStringLiteral("settings"),
                              QStringLiteral("me-avatar-preview"), {1280, 800}, false)
                 .isEmpty());
    // The dialog is visible before it can be clicked, so this waits until a pointer at the
    // avatar's place really reaches it.
    QTRY_VERIFY(test::pointerReaches(large));
    QVERIFY(test::clickAsUser(large));
    QTRY_VERIFY(!shown<QWidget>(QStringLiteral("avatarPreviewDialog")));
    // Takes the first visible row of the sheet; the picker above does not care which source that
    // is.
    core::ActionRow* gallery = nullptr;
    QTRY_VERIFY((gallery = shown<core::ActionRow>()) != nullptr);
    QTRY_VERIFY(test::pointerReaches(gallery));
    QVERIFY(test::clickAsUser(gallery));
    QWidget* crop = nullptr;
    QTRY_VERIFY((crop = shown<QWidget>(QStringLiteral("avatarCropDialog"))) != nullptr);
    auto* save = crop->findChild<QPushButton*>(QStringLiteral("saveButton"));
    QVERIFY(save);
    QTRY_VERIFY(test::pointerReaches(save));
    QVERIFY(test::clickAsUser(save));

    const QString uploaded = i18n::tr(u"profile_avatar_upload_success");
    // Searches all toasts, since others may come before or after the one for the upload.
    const auto toasted = [&] {
      for (const QVariantList& toast : toasts.toasts)
        if (toast[0].toString() == uploaded) return true;
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(toasted(), 10000);
    // The header changes only after the upload, so the version mark is waited for; the address
    // that carries it must also point into the avatars path.
    QTRY_VERIFY(avatar->url().contains(QStringLiteral("v=")));
    QVERIFY2(avatar->url().contains(QStringLiteral("/avatars/")), qPrintable(avatar->url()));
    QVERIFY(!avatar->isBusy());
  }

  // Log-out asks first; confirmed, it returns to "/login".
  void logoutReturnsToLogin() {
    MePage* page = openMeTab({700, 800});
    QVERIFY(page);
    QPushButton* logout = page->logoutButton();
    page->findChild<QScrollArea*>(QStringLiteral("home_profile_scroll"))
        ->ensureWidgetVisible(logout);
    QTRY_VERIFY(test::pointerReaches(logout));
    QVERIFY(test::clickAsUser(logout));
    // The first round cancels and must leave the session and the route alone.
    QPushButton* cancel = nullptr;
    QTRY_VERIFY((cancel = shown<QPushButton>(QStringLiteral("cancelButton"))) != nullptr);
    QTRY_VERIFY(test::pointerReaches(cancel));
    QVERIFY(test::clickAsUser(cancel));
    // Waits until the question is gone; otherwise it could still cover the log-out button for the
    // second click.
    QTRY_VERIFY(!shown<QPushButton>(QStringLiteral("cancelButton")));
    QVERIFY(route().startsWith(QStringLiteral("/home")));

    QVERIFY(test::clickAsUser(logout));
    QPushButton* confirm = nullptr;
    QTRY_VERIFY((confirm = shown<QPushButton>(QStringLiteral("confirmButton"))) != nullptr);
    QCOMPARE(confirm->text(), i18n::tr(u"me_logout"));
    QTRY_VERIFY(test::pointerReaches(confirm));
    QVERIFY(test::clickAsUser(confirm));
    // Allows more time, as the log-out has to finish before the route changes.
    QTRY_COMPARE_WITH_TIMEOUT(route(), QStringLiteral("/login"), 10000);
    QVERIFY(!app_.registry->find<auth::AuthService>()->isLoggedIn());
  }

  // While an upload runs the avatar is dimmed and takes no tap.
  void busyAvatarTakesNoTap() {
    QWidget window;
    // The avatar alone, without the application; the window owns it.
    auto* avatar = new MeAvatar(68, 16, true, &window);
    window.resize(120, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy taps(avatar, &MeAvatar::tapped);
    avatar->setBusy(true);
    // The click itself succeeds, and only the tap must be missing. The same click after
    // setBusy(false) gives one tap, which shows that the first was held back by the busy state and
    // did not miss.
    QVERIFY(test::clickAsUser(avatar));
    QCOMPARE(taps.size(), 0);
    avatar->setBusy(false);
    QVERIFY(test::clickAsUser(avatar));
    QCOMPARE(taps.size(), 1);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      for (QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        QVERIFY(openMeTab(size));
        // The running application takes the look as a user's switch of theme and language.
        test::applyScreenLook(look);
        // Sent by hand to the root, as the texts are rebuilt on this event.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(root_.get(), &change);
        // Looked up again because the page from openMeTab() may have been replaced when the
        // language changed.
        MePage* page = nullptr;
        QTRY_VERIFY((page = shown<MePage>()) != nullptr);
        QTRY_COMPARE(page->header()->emailText(), DevService::alice().email);
        QVERIFY(!test::grabScreen(root_.get(), QStringLiteral("settings"),
                                  test::screenName(QStringLiteral("me"), look), size, look.dark)
                     .isEmpty());
        // Each picture starts from a fresh application. The window goes before its context, and
        // the profile directory stays, so the stored session is found again without another
        // sign-in.
        root_.reset();
        app_.stop();
        app_.start();
      }
    }
    // The look is process-wide, so the default is put back for the tests that follow.
    test::applyScreenLook({});
  }
};

YORB_TEST(MePageTest)
#include "MePageTest.moc"
