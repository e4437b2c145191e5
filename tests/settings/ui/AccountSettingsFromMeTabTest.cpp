// The account settings page as a user reaches it: the rail's Me tab, its "Account settings" entry,
// then the rows and their sheets, against the stand-in with agents of every kind.
#include "DevService.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "chat/composer/OssService.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"
#include "startup/ChatBackgroundUpload.h"
#include "settings/UserSettingsService.h"
#include "settings/ui/AccountSettingsPage.h"
#include "startup/home/HomeBadgeSource.h"
#include "startup/home/HomeController.h"
#include "startup/home/ui/HomeNavigationBars.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/ui/AppRoutes.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QtTest/QtTest>

using namespace yorb;
using core::SettingsTile;
using yorb::test::DevService;
using yorb::test::finish;

namespace {

class NoBadges final : public startup::HomeBadgeSource {
public:
  qint64 sumUnreadCounts(bool) const override { return 0; }
  int pendingFriendRequestCount() const override { return 0; }
};

} // namespace

class AccountSettingsFromMeTabTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  QTemporaryDir files_;
  std::unique_ptr<test::SignedInService> dev_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  std::unique_ptr<core::Router> router_;
  std::unique_ptr<core::RouterView> view_;
  core::ChatBackgroundService* bg_ = nullptr;
  std::optional<QString> picked_;

  settings::AccountSettingsPage* settingsPage() const {
    return qobject_cast<settings::AccountSettingsPage*>(view_->currentPage());
  }
  // Scrolls the page's row into view and taps it as a pointer does.
  bool tapRow(const QString& name) {
    settings::AccountSettingsPage* page = settingsPage();
    auto* row = page ? page->findChild<SettingsTile*>(name) : nullptr;
    if (!row) return false;
    if (auto* scroll = page->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(row);
    const QPoint at(40, row->height() / 2);
    if (!QTest::qWaitFor([&] { return test::pointerReaches(row, at); }, 5000)) return false;
    return test::clickAsUser(row, at);
  }
  QWidget* openSheet(const QString& name) const {
    QWidget* sheet = nullptr;
    QTest::qWaitFor(
        [&] {
          sheet = view_->window()->findChild<QWidget*>(name);
          return sheet && sheet->isVisible();
        },
        5000);
    return sheet && sheet->isVisible() ? sheet : nullptr;
  }
  bool tapChoice(QWidget* sheet, int index) {
    auto* choice = sheet->findChild<QAbstractButton*>(QStringLiteral("choice_%1").arg(index));
    if (!choice) return false;
    if (!QTest::qWaitFor([&] { return test::pointerReaches(choice); }, 5000)) return false;
    return test::clickAsUser(choice);
  }
  QString rowValue(const QString& name) const {
    auto* row = settingsPage()->findChild<SettingsTile*>(name);
    QStringList texts;
    for (QLabel* label : row->findChildren<QLabel*>())
      texts << label->text();
    return texts.join(QLatin1Char('|'));
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    core::RouterView::setAnimationsEnabled(false);
  }
  void init() {
    core::Preferences::resetForTesting();
    i18n::setCurrentAppLocale(i18n::AppLocale{"en", "US"});
    dev_ = std::make_unique<test::SignedInService>(
        DevService::seedWithAgents(DevService::agentsOfEveryKind()));
    QVERIFY2(dev_->ready(), qPrintable(dev_->service.errorString()));
    registry_ = std::make_unique<core::ServiceRegistry>();
    registry_->put<startup::HomeBadgeSource>(
        std::unique_ptr<startup::HomeBadgeSource>(new NoBadges));
    const QString id = DevService::alice().id;
    auto* settings = registry_->put(new settings::UserSettingsService);
    settings->bindAuth({dev_->binder(), [id] { return id; }});
    auto* agents = registry_->put(new agents::AgentService);
    agents->client()->setBaseUrl(dev_->service.baseUrl().toString());
    agents->bindAuth(dev_->binder());
    auto* oss = registry_->put(new chat::OssService);
    oss->client()->setBaseUrl(dev_->service.baseUrl().toString());
    oss->bindAuth(dev_->binder());
    registry_->put(new core::FeatureFlagService);
    registry_->put(new core::ThemePreferenceService);
    registry_->put(new core::ChatFontSizeService);
    bg_ = registry_->put(new core::ChatBackgroundService([id] { return std::optional(id); }));
    bg_->init();
    // The file dialog stands aside: the upload itself goes to the stand-in's object store.
    startup::installChatBackgroundUpload(
        *registry_, *bg_, [this]() -> core::Task<std::optional<QString>> { co_return picked_; });
    router_ = std::make_unique<core::Router>(*registry_, startup::appRoutes());
    view_ = std::make_unique<core::RouterView>(*router_);
    core::Router::setRoot(router_.get());
    core::OverlayHost::install(view_.get());
    view_->resize(1280, 800);
    router_->toNamed(QStringLiteral("/home"));
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    picked_.reset();
  }
  void cleanup() {
    view_.reset();
    core::Router::setRoot(nullptr);
    router_.reset();
    registry_.reset();
    dev_.reset();
    core::Preferences::resetForTesting();
  }

  void meTabLeadsToTheSettingsAndItsSheets() {
    auto* shell = qobject_cast<startup::HomeShellPage*>(view_->currentPage());
    QVERIFY(shell);
    startup::HomeNavigationBar* rail = shell->rail();
    QVERIFY(test::clickAsUser(rail, rail->itemRect(4).center().toPoint()));
    auto* entry = shell->tabPage(4)->findChild<SettingsTile*>(QStringLiteral("meAccountSettings"));
    QVERIFY(entry);
    QTRY_VERIFY(test::pointerReaches(entry));
    QVERIFY(test::clickAsUser(entry));
    QTRY_VERIFY(settingsPage());

    // The default agent is chosen among the agents that can be chosen (status 1) only.
    QTRY_VERIFY_WITH_TIMEOUT(!registry_->find<agents::AgentService>()->allAgents().isEmpty(),
                             10000);
    QVERIFY(tapRow(QStringLiteral("chatDefaultAgent")));
    QWidget* agents = openSheet(QStringLiteral("chatDefaultAgentSheet"));
    QVERIFY(agents);
    QTRY_COMPARE(agents->findChildren<QAbstractButton*>().size(), 1 + 5);
    QVERIFY(!test::grabScreen(view_.get(), "settings", "account-settings-default-agent-sheet",
                              QSize(1280, 800), false)
                 .isEmpty());
    // None is the current choice: choosing it again closes the sheet without a request.
    dev_->clearRequests();
    QVERIFY(tapChoice(agents, 0));
    QTRY_VERIFY(!agents->isVisible());
    for (const auto& r : dev_->requests("/users/settings"))
      QVERIFY(r.value("method", "") != "PUT");
  }

  void anUploadedBackgroundShowsInItsRow() {
    router_->toNamed(QStringLiteral("/settings"));
    QTRY_VERIFY(settingsPage());
    const QString path = files_.filePath(QStringLiteral("Beach.PNG"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(128, 'b'));
    file.close();
    picked_ = path;
    test::ToastCapture toasts;

    QVERIFY(tapRow(QStringLiteral("chatBackground")));
    QWidget* sheet = openSheet(QStringLiteral("chatBackgroundSheet"));
    QVERIFY(sheet);
    QCOMPARE(sheet->findChildren<QAbstractButton*>().size(), 3);
    for (const QSize size : {QSize(1280, 800), QSize(700, 800)})
      QVERIFY(!test::grabScreen(
                   view_.get(), "settings",
                   QStringLiteral("account-settings-background-sheet-%1").arg(size.width()), size,
                   false)
                   .isEmpty());
    QVERIFY(tapChoice(sheet, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!bg_->style().imageUrl.isEmpty(), 20000);
    QVERIFY(bg_->style().imageUrl.endsWith(QLatin1String("Beach.PNG")));
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"settings_chat_background_upload_success"));
    QCOMPARE(toasts[0][1].toBool(), false);
    QTRY_VERIFY(rowValue(QStringLiteral("chatBackground"))
                    .contains(i18n::tr(u"settings_chat_background_mode_image")));

    // A cancelled pick shows nothing and keeps the picture.
    picked_.reset();
    QVERIFY(tapRow(QStringLiteral("chatBackground")));
    QVERIFY((sheet = openSheet(QStringLiteral("chatBackgroundSheet"))));
    QVERIFY(tapChoice(sheet, 1));
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(toasts.size(), 1);
    QVERIFY(!bg_->style().imageUrl.isEmpty());
  }
};

YORB_TEST(AccountSettingsFromMeTabTest)
#include "AccountSettingsFromMeTabTest.moc"
