#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "auth/ui/LoginPage.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/AppLocaleChange.h"
#include "core/i18n/AppTranslations.h"
#include "core/i18n/LocalePreferences.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/LanguageChangePass.h"
#include "core/ui/LanguageSwitchButton.h"
#include "core/ui/OverlayHost.h"
#include "startup/ui/AppRoutes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QtTest>

using namespace yorb;

namespace {

// The application's routes in a shown window with its overlay, opened on a route.
struct Screen {
  core::ServiceRegistry registry;
  core::FeatureFlagService* flags = registry.put(new core::FeatureFlagService);
  core::Router router{registry, startup::appRoutes()};
  core::RouterView view{router};

  explicit Screen(const QString& route) {
    flags->bindableFeatures().setValue(QStringList{"region_select", "auth_register"});
    core::Router::setRoot(&router);
    core::OverlayHost::install(&view);
    view.resize(1280, 800);
    router.toNamed(route);
    view.show();
    QCoreApplication::processEvents();
  }
  ~Screen() { core::Router::setRoot(nullptr); }
  template <class T = QWidget> T* child(const char* name) const {
    return view.currentPage()->findChild<T*>(QString::fromLatin1(name));
  }
};

} // namespace

// The sign-in pages' language switch: the sheet it opens, and the pages reading in the chosen
// language at once.
class LanguageSwitchTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    core::RouterView::setAnimationsEnabled(false);
    const auto tables = test::awaitTask(i18n::loadTranslations());
    QVERIFY(tables && tables->table("zh_CN"));
    test::applyScreenLook({});
    i18n::installTranslations(*tables, i18n::AppLocale{"en", "US"});
    core::installLanguageChangePass();
  }
  void cleanupTestCase() { core::removeLanguageChangePass(); }
  void init() {
    i18n::switchAppLocale(i18n::AppLocale{"en", "US"});
    i18n::openLocalePreferences()->remove(QString::fromLatin1(i18n::kAppLocaleKey));
  }

  // Choosing Chinese from the login page's button: the sheet closes, the page reads in Chinese
  // with what was typed still there, the choice is kept on the device; signed out, nothing is
  // sent anywhere.
  void loginPageSwitchesAsAUser() {
    Screen screen(QStringLiteral("/login"));
    auto* button = screen.child<core::LanguageSwitchButton>("languageSwitchButton");
    QVERIFY(button);
    QVERIFY(!button->compact());
    QCOMPARE(button->label(), QStringLiteral("English"));
    QCOMPARE(screen.child<QPushButton>("loginButton")->text(), QStringLiteral("Sign in"));
    auto* account = screen.child<QLineEdit>("loginAccountField");
    account->setText(QStringLiteral("alice"));
    account->setFocus();

    QVERIFY(test::clickAsUser(button));
    QWidget* row = nullptr;
    QTRY_VERIFY((row = screen.view.findChild<QWidget*>("languageRow_zh_CN")) != nullptr);
    QTRY_VERIFY(test::pointerReaches(row));
    QVERIFY(test::clickAsUser(row));

    QTRY_COMPARE(screen.child<QPushButton>("loginButton")->text(), QStringLiteral("登录"));
    QCOMPARE(i18n::currentAppLocale()->code(), QStringLiteral("zh_CN"));
    QCOMPARE(screen.child<QLineEdit>("loginAccountField")->text(), QStringLiteral("alice"));
    QCOMPARE(screen.child<core::LanguageSwitchButton>("languageSwitchButton")->label(),
             QStringLiteral("中文"));
    QCOMPARE(i18n::openLocalePreferences()->getString(QString::fromLatin1(i18n::kAppLocaleKey)),
             std::optional<QString>("zh_CN"));
    QTRY_VERIFY(!screen.view.findChild<QWidget*>("languageRow_zh_CN"));
  }

  // Arabic chosen from the login page's button mirrors the interface at once: the application and
  // the page lay out right to left and the button moves to the other side, as far from the right
  // edge as it was from the left. English chosen the same way puts everything back, without a
  // restart.
  void arabicMirrorsTheInterfaceAndEnglishRestoresIt() {
    Screen screen(QStringLiteral("/login"));
    const auto choose = [&screen](const QString& rowName) {
      auto* button = screen.child<core::LanguageSwitchButton>("languageSwitchButton");
      if (!button || !test::clickAsUser(button)) return false;
      QWidget* row = nullptr;
      if (!QTest::qWaitFor([&] { return (row = screen.view.findChild<QWidget*>(rowName)); }))
        return false;
      // The sheet's list scrolls under the wheel until the row is in reach.
      for (int turn = 0; turn < 20 && !test::pointerReaches(row); ++turn) {
        QScrollArea* list = nullptr;
        for (QWidget* w = row->parentWidget(); w && !list; w = w->parentWidget())
          list = qobject_cast<QScrollArea*>(w);
        if (!list || !test::wheelAsUser(list->viewport(), -120)) return false;
      }
      return test::clickAsUser(row) &&
             QTest::qWaitFor([&] { return !screen.view.findChild<QWidget*>(rowName); });
    };
    // The button's edge on the leading side, from the window's leading edge.
    const auto buttonStart = [&screen] {
      auto* button = screen.child<core::LanguageSwitchButton>("languageSwitchButton");
      const int left = button->mapTo(&screen.view, QPoint(0, 0)).x();
      return button->isRightToLeft() ? screen.view.width() - (left + button->width()) : left;
    };
    const int leftToRight = buttonStart();
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

    QVERIFY(choose(QStringLiteral("languageRow_ar")));
    QCOMPARE(i18n::currentAppLocale()->code(), QStringLiteral("ar"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    QVERIFY(screen.view.currentPage()->isRightToLeft());
    QTRY_COMPARE(buttonStart(), leftToRight);
    QVERIFY(!test::grabScreen(&screen.view, QStringLiteral("auth"), QStringLiteral("login-ar"),
                              {1280, 800}, false)
                 .isEmpty());

    QVERIFY(choose(QStringLiteral("languageRow_en_US")));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QVERIFY(!screen.view.currentPage()->isRightToLeft());
    QTRY_COMPARE(buttonStart(), leftToRight);
  }

  // The pages under the top one read in the new language too; the compact button is on the
  // registration page.
  void pagesBelowFollow() {
    Screen screen(QStringLiteral("/login"));
    screen.router.toNamed(QStringLiteral("/register"));
    QCoreApplication::processEvents();
    auto* compact = screen.child<core::LanguageSwitchButton>("languageSwitchButton");
    QVERIFY(compact && compact->compact());
    const QString loginId = screen.router.routes().first()->id;
    i18n::switchAppLocale(i18n::AppLocale{"zh", "CN"});
    QCOMPARE(screen.view.pageOf(loginId)->findChild<QPushButton*>("loginButton")->text(),
             QStringLiteral("登录"));
    QCOMPARE(screen.view.currentPage()->objectName(), QStringLiteral("registerPage"));
    QVERIFY(screen.view.currentPage()->isVisible());
    QVERIFY(!screen.view.pageOf(loginId)->isVisible());
  }
};

YORB_TEST(LanguageSwitchTest)
#include "LanguageSwitchTest.moc"
