/*
 * Builds the instances settings section over a temporary tree of profiles and checks its rows and
 * switches, with process launches recorded and the desktop window faked. init() lays out the
 * profiles and the window controller, and a test then calls dependencies(), which makes a new
 * manager over them for the page it is about to build. Other instances are imitated from outside
 * the page: an ActivationServer on a profile's folder makes that profile count as running, and
 * signIn() writes the name that a profile's row shows. The rows arrive some time after the page is
 * built, so the tests poll for them.
 */
#include "FakeDesktopHosts.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/ProfileLocalStore.h"
#include "core/desktop/DesktopWindowController.h"
#include "core/i18n/Translations.h"
#include "core/profile/ActivationServer.h"
#include "core/ui/SettingsSection.h"
#include "settings/ProfileInstanceWatcher.h"
#include "settings/ui/InstancesSettingsPage.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::settings;
using core::Outcome;

namespace {

// Takes the place of real process launches: it notes the profile of each launch and reports
// success, so a tap that opens an instance starts nothing.
class RecordingSpawner : public core::ProcessSpawner {
public:
  QStringList profiles;
  Outcome<void> startDetached(const QString&, const QStringList&,
                              const QProcessEnvironment& environment) override {
    // The profile travels in the environment, so the program and its arguments are ignored. A
    // launch without the variable would be noted as an empty string.
    profiles << environment.value(QStringLiteral("YORB_PROFILE"));
    return Outcome<void>::success();
  }
};

} // namespace

class InstancesSettingsPageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> home_;
  std::shared_ptr<RecordingSpawner> spawner_;
  std::unique_ptr<ProfileInstanceManager> manager_;
  std::shared_ptr<test::FakeWindowState> windowState_;
  std::unique_ptr<core::DesktopWindowController> window_;
  // Read through a callback whenever the controller asks, so a test can take the tray away after
  // window_ was built.
  bool trayAvailable_ = true;

  // Only forms the path; the callers that need the folder create it.
  QString folder(const QString& name) const {
    return home_->filePath(QStringLiteral("profiles/") + name);
  }
  // Writes one value straight into the profile's session file. The key matters: the tests use
  // "nickname" for some profiles and "username" for others, and either can become the row's title.
  void signIn(const QString& profile, const QString& key, const QString& name) const {
    QDir().mkpath(folder(profile));
    auth::ProfileLocalStore::load(folder(profile) + QStringLiteral("/auth_session.json"))
        ->setValue(key, auth::StoreValue(name));
  }

  // Wires a page's controller to this fixture, with "work" as the running profile. With
  // showInstances false the controller is told that this is a test run and the page has no
  // instance rows, which suits a test of the switches alone. The manager's own isTestRun stays
  // false in both cases.
  InstancesSettingsController::Dependencies dependencies(bool showInstances = true) {
    ProfileInstanceManager::Environment e;
    e.isTestRun = [] { return false; };
    e.currentProfile = [] { return QStringLiteral("work"); };
    e.profilesRoot = [this] {
      return core::DirectoryResult{home_->filePath(QStringLiteral("profiles")), {}};
    };
    // Creates the folder on request, so a profile that does not exist yet, such as the one the add
    // row opens, can get one.
    e.profileDirectory = [this](const QString& name) {
      QDir().mkpath(folder(name));
      return core::DirectoryResult{folder(name), {}};
    };
    e.spawner = spawner_;
    manager_ = std::make_unique<ProfileInstanceManager>(e);
    InstancesSettingsController::Dependencies d;
    d.window = window_.get();
    d.manager = manager_.get();
    d.isTestRun = [showInstances] { return !showInstances; };
    return d;
  }

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    home_ = std::make_unique<QTemporaryDir>();
    spawner_ = std::make_shared<RecordingSpawner>();
    windowState_ = std::make_shared<test::FakeWindowState>();
    // The path is copied into the callback below, which therefore does not depend on home_.
    const QString prefs = home_->filePath(QStringLiteral("app.ini"));
    window_ = std::make_unique<core::DesktopWindowController>(
        std::make_unique<test::FakeWindowHost>(windowState_), QStringLiteral("work"),
        [prefs] { return core::Preferences::openFile(prefs); });
    trayAvailable_ = true;
    window_->setTrayAvailable([this] { return trayAvailable_; });
    // Three kinds of profile: a nickname with spaces around it that must show as "Wendy", a
    // username alone, and a folder without a session.
    signIn(QStringLiteral("work"), QStringLiteral("nickname"), QStringLiteral(" Wendy "));
    signIn(QStringLiteral("alpha"), QStringLiteral("username"), QStringLiteral("alice"));
    QDir().mkpath(folder(QStringLiteral("profile-2")));
  }
  void cleanup() {
    manager_.reset();
    window_.reset();
  }

  // The rows: this instance first without an action, the others open on a tap, the add row last.
  void rowsAndActions() {
    // While this server listens on alpha's folder, alpha counts as running, and a tap on its row
    // has to reach it.
    core::ActivationServer alpha;
    QVERIFY(alpha.start(folder(QStringLiteral("alpha"))));
    QSignalSpy activated(&alpha, &core::ActivationServer::activateRequested);
    InstancesSettingsPage page(dependencies());
    // Five rows: work, default, alpha, profile-2 and the add row. The default profile is listed
    // although init() made no folder for it.
    QTRY_COMPARE_WITH_TIMEOUT(page.instanceRows().size(), 5, 5000);
    QStringList rows;
    // Flattens each row to "title|subtitle", with "|tap" added when it can be tapped, so one
    // comparison covers order, texts and actions.
    for (core::SettingsTile* row : page.instanceRows())
      rows << row->title() + u'|' + row->subtitle() + (row->isTappable() ? "|tap" : "");
    QCOMPARE(rows, (QStringList{"Wendy|work · " + i18n::tr(u"system_instance_current"),
                                i18n::tr(u"system_instance_not_logged_in") + "|default|tap",
                                "alice|alpha · " + i18n::tr(u"system_instance_running") + "|tap",
                                i18n::tr(u"system_instance_not_logged_in") + "|profile-2|tap",
                                i18n::tr(u"system_add_account_window") + u'|' +
                                    i18n::tr(u"system_add_account_window_desc") + "|tap"}));

    // A running instance is asked to come forward and is not launched. The exact list compared
    // after the next tap proves it, since it holds "default" and no "alpha".
    Q_EMIT page.instanceRows()[2]->tapped();
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
    Q_EMIT page.instanceRows()[1]->tapped();
    QTRY_COMPARE_WITH_TIMEOUT(spawner_->profiles, QStringList{QStringLiteral("default")}, 5000);
    // The add row takes the next free number: profile-2 has a folder, so the new window gets
    // profile-3.
    Q_EMIT page.instanceRows()[4]->tapped();
    QTRY_COMPARE_WITH_TIMEOUT(spawner_->profiles.size(), 2, 5000);
    QCOMPARE(spawner_->profiles[1], QStringLiteral("profile-3"));
  }

  // The list follows the other windows without an action: an instance that starts or quits, a
  // profile that signs in, and a section shown again.
  void rowsFollowTheOtherInstances() {
    InstancesSettingsPage page(dependencies());
    page.show();
    // Rows are found by subtitle, which begins with the profile's name, because titles change on
    // sign-in. The list is read anew on each call, so a row from before an update is never used.
    const auto subtitleOf = [&page](const QString& name) {
      for (core::SettingsTile* row : page.instanceRows())
        if (row->subtitle().startsWith(name)) return row->subtitle();
      return QString();
    };
    const auto titleOf = [&page](const QString& name) {
      for (core::SettingsTile* row : page.instanceRows())
        if (row->subtitle().startsWith(name)) return row->title();
      return QString();
    };
    const QString running = i18n::tr(u"system_instance_running");
    QTRY_COMPARE_WITH_TIMEOUT(subtitleOf(QStringLiteral("alpha")), QStringLiteral("alpha"), 5000);
    auto alpha = std::make_unique<core::ActivationServer>();
    QVERIFY(alpha->start(folder(QStringLiteral("alpha"))));
    QTRY_COMPARE_WITH_TIMEOUT(subtitleOf(QStringLiteral("alpha")), "alpha · " + running, 5000);
    signIn(QStringLiteral("profile-2"), QStringLiteral("nickname"), QStringLiteral("Pat"));
    QTRY_COMPARE_WITH_TIMEOUT(titleOf(QStringLiteral("profile-2")), QStringLiteral("Pat"), 5000);
    // Destroying the server is how alpha quits here; the running note must then leave its
    // subtitle.
    alpha.reset();
    QTRY_COMPARE_WITH_TIMEOUT(subtitleOf(QStringLiteral("alpha")), QStringLiteral("alpha"), 5000);

    // Shown again, the section reads the list again (this window's own sign-in included).
    page.hide();
    signIn(QStringLiteral("work"), QStringLiteral("nickname"), QStringLiteral("Wanda"));
    // That nothing happens can only be checked after a wait, here two of the pauses used for
    // profile changes. The hidden page must still show the old name.
    QTest::qWait(kProfileChangePauseMs * 2);
    QCOMPARE(titleOf(QStringLiteral("work")), QStringLiteral("Wendy"));
    page.show();
    QTRY_COMPARE_WITH_TIMEOUT(titleOf(QStringLiteral("work")), QStringLiteral("Wanda"), 5000);
  }

  // The switches show the controllers' values and change them; without a tray the close switch
  // cannot be used and says why.
  void switches() {
    // Starts from a known value, so the tap below has to turn the switch on.
    window_->setCloseToTray(false);
    InstancesSettingsPage page(dependencies(false));
    QVERIFY(page.instanceRows().isEmpty());
    QVERIFY(!page.closeToTrayRow()->isOn());
    Q_EMIT page.closeToTrayRow()->tapped();
    QVERIFY(page.closeToTrayRow()->isOn());
    QVERIFY(window_->closeToTray());
    QVERIFY(!page.autoStartRow()->isOn());

    trayAvailable_ = false;
    InstancesSettingsPage noTray(dependencies(false));
    QVERIFY(!noTray.closeToTrayRow()->control()->isEnabled());
    QCOMPARE(noTray.closeToTrayRow()->subtitle(), i18n::tr(u"system_close_to_tray_unavailable"));
    // The signal is emitted directly, which works even with the control disabled. The setting is
    // still on from the tap above, so a tap that got through would turn it off.
    Q_EMIT noTray.closeToTrayRow()->tapped();
    QVERIFY(window_->closeToTray());
  }

  // The section in the gallery at a settings pane's width and the narrowest window, light and
  // dark, English and Chinese.
  void gallery() {
    // Keeps alpha running, so the pictures include a row in the running state.
    core::ActivationServer alpha;
    QVERIFY(alpha.start(folder(QStringLiteral("alpha"))));
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(640, 720), QSize(400, 720)}) {
        // The page ends with each pass, before the next call of dependencies() replaces the
        // manager.
        InstancesSettingsPage page(dependencies());
        QTRY_COMPARE_WITH_TIMEOUT(page.instanceRows().size(), 5, 5000);
        const QString name = test::screenName(QStringLiteral("instances"), look);
        QVERIFY(!test::grabScreen(&page, "settings", name, size, look.dark).isEmpty());
      }
    }
  }
};

YORB_TEST(InstancesSettingsPageTest)
#include "InstancesSettingsPageTest.moc"
