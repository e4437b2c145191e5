/*
 * Builds real account settings pages against a local development service with Alice signed in, and
 * checks which chat rows they show, in which order, and how an open page reacts to changes. A page
 * gets nothing but the registry, so init fills that with the services before a test creates one.
 * Tests steer the page from outside, through the feature flag cache, the settings service or the
 * font size service. Values load and rows rebuild asynchronously, so the checks poll with a
 * timeout instead of reading once.
 */
#include "DevService.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/appearance/ChatBackgroundService.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/AppLocale.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/SettingsSection.h"
#include "settings/UserSettingsService.h"
#include "settings/ui/AccountSettingsPage.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QtTest>

using namespace yorb;
using yorb::test::DevService;
using yorb::test::finish;

// The account settings page's chat card follows the feature flags and the stored voice brain
// agent; the page in the gallery with the flags off and on.
class AccountSettingsPageTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // Later members depend on earlier ones: auth_ is built on *svc_, and the settings service in
  // registry_ is bound to auth_. The two raw pointers below come from registry_->put() and are
  // valid only between init and cleanup.
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<test::SignedInAuth> auth_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  settings::UserSettingsService* settings_ = nullptr;
  core::FeatureFlagService* flags_ = nullptr;

  // Writes the names to the flag cache and loads them back, so the flags change locally. This also
  // works while a page is open.
  void setFlags(const QStringList& names) {
    QVERIFY(finish(flags_->saveCache(names)));
    QVERIFY(finish(flags_->loadCache()));
  }

private Q_SLOTS:
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
  // Qt Test runs this before every test function and every data row, so each row gets its own
  // service, session and registry.
  void init() {
    core::Preferences::resetForTesting();
    i18n::setCurrentAppLocale(i18n::AppLocale{"en", "US"});
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    auth_ = std::make_unique<test::SignedInAuth>(*svc_, DevService::alice());
    registry_ = std::make_unique<core::ServiceRegistry>();
    settings_ = registry_->put(new settings::UserSettingsService);
    const QString id = DevService::alice().id;
    // The id is captured by value because the lambda is kept after init returns.
    settings_->bindAuth({auth_->binder(), [id] { return id; }});
    flags_ = registry_->put(new core::FeatureFlagService);
    registry_->put(new core::ThemePreferenceService);
    registry_->put(new core::ChatFontSizeService);
    registry_->put(new core::ChatBackgroundService);
  }
  // Tears down in reverse order of construction, so the settings service goes before the session
  // and the session before the service it talks to.
  void cleanup() {
    registry_.reset();
    auth_.reset();
    svc_.reset();
    core::Preferences::resetForTesting();
  }

  void chatRowsFollowFlags_data() {
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QStringList>("rows");
    // These four rows close the card in every case. The comparison covers order too, so voice rows
    // must sit between chatDefaultAgent and this tail.
    const QStringList tail{QStringLiteral("chatFriendAdd"), QStringLiteral("chatAllowGroupInvite"),
                           QStringLiteral("chatFontSize"), QStringLiteral("chatBackground")};
    QTest::newRow("none") << QStringList()
                          << (QStringList{QStringLiteral("chatDefaultAgent")} + tail);
    QTest::newRow("voice_delegate") << QStringList{QStringLiteral("voice_delegate")}
                                    << (QStringList{QStringLiteral("chatDefaultAgent"),
                                                    QStringLiteral("chatVoiceDefaultAgent")} +
                                        tail);
    // The flag alone adds chatVoiceBrain but not chatVoiceBrainRealtime, giving six rows.
    QTest::newRow("voice_brain without agent")
        << QStringList{QStringLiteral("voice_brain")}
        << (QStringList{QStringLiteral("chatDefaultAgent"), QStringLiteral("chatVoiceBrain")} +
            tail);
  }
  void chatRowsFollowFlags() {
    QFETCH(QStringList, flags);
    QFETCH(QStringList, rows);
    setFlags(flags);
    settings::AccountSettingsPage page(*registry_);
    QTRY_VERIFY_WITH_TIMEOUT(settings_->hasLoadedValues(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(page.chatRowNames(), rows, 5000);
  }

  void flagTurningOnWhileOpenAddsItsRows() {
    settings::AccountSettingsPage page(*registry_);
    QTRY_VERIFY_WITH_TIMEOUT(settings_->hasLoadedValues(), 5000);
    // Five is the count without flags: chatDefaultAgent plus the four tail rows. Waiting for it
    // proves that the later row arrives on an already built page.
    QTRY_COMPARE_WITH_TIMEOUT(page.chatRowNames().size(), 5, 5000);
    // The realtime row shows only with a voice brain agent stored.
    QVERIFY(finish(settings_->updateVoiceBrainAgentId(QStringLiteral("v1"))));
    setFlags({QStringLiteral("voice_brain")});
    QTRY_VERIFY_WITH_TIMEOUT(page.chatRowNames().contains(QStringLiteral("chatVoiceBrainRealtime")),
                             5000);
  }

  // A change made far down the page rebuilds it where the user left it.
  void rebuildKeepsTheScrollPosition() {
    settings::AccountSettingsPage page(*registry_);
    page.resize(700, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY_WITH_TIMEOUT(settings_->hasLoadedValues(), 5000);
    auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("accountSettingsScroll"));
    QVERIFY(scroll);
    QScrollBar* bar = scroll->verticalScrollBar();
    // Until the layout gives the bar a range, setValue would clamp to 0, and a page that jumps to
    // the top would pass as well.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const int at = bar->value();
    QPointer<QWidget> row = page.findChild<QWidget*>(QStringLiteral("chatFontSize"));
    QVERIFY(row);
    registry_->find<core::ChatFontSizeService>()->setLevel(core::ChatFontSizeLevel::large);
    // The QPointer turns null once the old row is destroyed. Without this proof of a rebuild, the
    // position check could pass on a page that never changed.
    QTRY_VERIFY(row.isNull());
    QTRY_COMPARE(bar->value(), at);
    QVERIFY(page.findChild<QWidget*>(QStringLiteral("chatFontSize")));
  }

  void gallery() {
    for (const QStringList& flags :
         {QStringList(),
          QStringList{QStringLiteral("voice_brain"), QStringLiteral("voice_delegate")}}) {
      setFlags(flags);
      for (const test::ScreenLook& look : test::allScreenLooks()) {
        test::applyScreenLook(look);
        for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
          settings::AccountSettingsPage page(*registry_);
          QTRY_VERIFY_WITH_TIMEOUT(settings_->hasLoadedValues(), 5000);
          // The settings service outlives each page, so loaded values may remain from an earlier
          // round; this also waits for a running load to end before the picture is taken.
          QTRY_VERIFY_WITH_TIMEOUT(!settings_->isLoading(), 5000);
          // Separate base names keep the pictures of the two flag sets apart.
          const QString base = flags.isEmpty() ? QStringLiteral("account-settings")
                                               : QStringLiteral("account-settings-voice");
          const QString name = test::screenName(base, look);
          QVERIFY(!test::grabScreen(&page, "settings", name, size, look.dark).isEmpty());
        }
      }
    }
  }
};

YORB_TEST(AccountSettingsPageTest)
#include "AccountSettingsPageTest.moc"
