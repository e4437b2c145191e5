#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthMethods.h"
#include "auth/LoginController.h"
#include "auth/QrLoginController.h"
#include "auth/ui/AgreementPages.h"
#include "auth/ui/AppAgreementConsentRow.h"
#include "auth/ui/AuthCheckBox.h"
#include "auth/ui/LoginLinks.h"
#include "auth/ui/LoginPage.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "startup/ui/AppRoutes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using auth::LoginPage;
using http::AppRegion;

namespace {

const QStringList kAllFlags = {"region_select", "auth_google_login", "auth_apple_login",
                               "auth_register"};

std::shared_ptr<core::Preferences> prefs() {
  return core::Preferences::open(core::Preferences::Scope::profile).store;
}

// The application's routes over a registry of their own, opened on a route.
struct Screen {
  core::ServiceRegistry registry;
  core::FeatureFlagService* flags = registry.put(new core::FeatureFlagService);
  core::Router router{registry, startup::appRoutes()};
  core::RouterView view{router};

  explicit Screen(const QString& route = QStringLiteral("/login"), int width = 1280,
                  const QStringList& features = kAllFlags) {
    flags->bindableFeatures().setValue(features);
    core::Router::setRoot(&router);
    view.resize(width, 800);
    router.toNamed(route);
    view.show();
    QCoreApplication::processEvents();
  }
  ~Screen() { core::Router::setRoot(nullptr); }
  LoginPage* page() const { return qobject_cast<LoginPage*>(view.currentPage()); }
  template <class T = QWidget> T* child(const char* name) const {
    return view.currentPage()->findChild<T*>(QString::fromLatin1(name));
  }
  bool shown(const char* name) const {
    QWidget* w = child(name);
    return w && w->isVisible();
  }
  void resize(int width) {
    view.resize(width, 800);
    QCoreApplication::processEvents();
  }
};

} // namespace

class LoginPageTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    core::RouterView::setAnimationsEnabled(false);
  }
  void init() {
    test::applyScreenLook({});
    for (const char* key : {"login_saved_account_cn", "login_saved_account_global",
                            "login_saved_password_cn", "login_saved_password_global"})
      prefs()->remove(QString::fromLatin1(key));
    auth::persistAppRegion(QStringLiteral("cn"));
  }

  // The pictures of the screen: wide with the QR panel closed and with an error offering the
  // other region, and narrow, in light and dark, English and Chinese.
  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const int width : {1280, 600}) {
        Screen screen(QStringLiteral("/login"), width);
        LoginPage* page = screen.page();
        QVERIFY(page);
        page->controller()->bindableAuthMethods().setValue(auth::AuthMethods{"cn", true, true});
        const QSize size(width, 800);
        QVERIFY(!test::grabScreen(&screen.view, "auth", test::screenName("login", look), size,
                                  look.dark)
                     .isEmpty());
        page->controller()->bindableErrorText().setValue(i18n::tr(u"login_error_failed"));
        page->controller()->bindableShowCrossRegionHint().setValue(true);
        page->accountField()->setText(QStringLiteral("alice@example.test"));
        page->passwordField()->setText(QStringLiteral("secret"));
        QVERIFY(!test::grabScreen(&screen.view, "auth", test::screenName("login_error", look), size,
                                  look.dark)
                     .isEmpty());
        if (width == 1280) {
          QTest::mouseClick(screen.child<QPushButton>("loginQrToggle"), Qt::LeftButton);
          QVERIFY(!test::grabScreen(&screen.view, "auth", test::screenName("login_qr", look), size,
                                    look.dark)
                       .isEmpty());
        }
      }
      Screen agreement(QStringLiteral("/app-agreement"), 600);
      QVERIFY(!test::grabScreen(&agreement.view, "auth", test::screenName("app_agreement", look),
                                {600, 800}, look.dark)
                   .isEmpty());
    }
    test::applyScreenLook({});
  }

  // A form page opens with the caret in its first field; on the login page Tab goes on to the
  // password and then the sign-in button, before the region picker and the links.
  void formPagesTakeTheKeyboard_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("login") << "/login"
                           << QStringList{"loginAccountField", "loginPasswordField", "loginButton"};
    QTest::newRow("phone") << "/phone-login" << QStringList{"phoneNumberField"};
    QTest::newRow("register") << "/register" << QStringList{"registerEmailField"};
    QTest::newRow("reset") << "/reset-password" << QStringList{"resetEmailField"};
    QTest::newRow("change password")
        << "/change-password" << QStringList{"changePasswordCodeField"};
  }
  void formPagesTakeTheKeyboard() {
    QFETCH(QString, route);
    QFETCH(QStringList, tabs);
    Screen screen(route);
    screen.view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen.view));
    for (int i = 0; i < tabs.size(); ++i) {
      if (i > 0) QTest::keyClick(screen.view.windowHandle(), Qt::Key_Tab);
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused);
      QCOMPARE(focused->objectName(), tabs.at(i));
    }
  }

  // A QR link's parameters hide the form, the buttons and the links even when narrow.
  void qrLinkHidesTheForm() {
    Screen screen(QStringLiteral("/login?sid=s1&qt=t1"), 600);
    QVERIFY(screen.page()->isQrMode());
    for (const char* part : {"loginForm", "loginButton", "loginThirdParty", "loginLinks"})
      QVERIFY2(!screen.shown(part), part);
    QVERIFY(screen.shown("appAgreementConsentRow"));
    Screen plain(QStringLiteral("/login?sid=s1&qt=%20"), 600);
    QVERIFY(!plain.page()->isQrMode());
    QVERIFY(plain.shown("loginForm"));
  }

  // The QR toggle is there from 720 px on; the panel runs only while wide and open.
  void qrPanelFollowsTheWidth() {
    Screen screen(QStringLiteral("/login"), 719);
    QVERIFY(!screen.shown("loginQrToggle"));
    screen.resize(720);
    QVERIFY(screen.shown("loginQrToggle"));
    auth::QrLoginController* qr = screen.page()->qrController();
    QTest::mouseClick(screen.child<QPushButton>("loginQrToggle"), Qt::LeftButton);
    QVERIFY(screen.shown("qrLoginPanel"));
    QVERIFY(!screen.shown("loginForm"));
    // Without the QR service the code cannot be made: an active panel says so, a closed one
    // is cleared.
    const auto started = [qr] { return qr->isLoading() || qr->message().has_value(); };
    QTRY_VERIFY_WITH_TIMEOUT(started(), 2000);
    screen.resize(600);
    QVERIFY(!started());
    QVERIFY(!screen.shown("qrLoginPanel"));
    QVERIFY(screen.shown("loginForm"));
    screen.resize(1280);
    QTRY_VERIFY_WITH_TIMEOUT(started(), 2000);
  }

  // The error of a password attempt stays with the password form: the QR panel shows without it,
  // whole in a 1280 x 800 window, and closing the panel brings the error back.
  void qrPanelLeavesThePasswordError() {
    Screen screen;
    screen.page()->controller()->bindableErrorText().setValue(i18n::tr(u"login_error_failed"));
    screen.page()->controller()->bindableShowCrossRegionHint().setValue(true);
    QVERIFY(screen.shown("loginErrorHolder"));
    QTest::mouseClick(screen.child<QPushButton>("loginQrToggle"), Qt::LeftButton);
    QVERIFY(screen.shown("qrLoginPanel"));
    QVERIFY(!screen.shown("loginErrorHolder"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* refresh = screen.child<QPushButton>("qrRefreshButton");
    const QRect inView(refresh->mapTo(&screen.view, QPoint(0, 0)), refresh->size());
    QVERIFY2(screen.view.rect().contains(inView), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                 .arg(inView.x())
                                                                 .arg(inView.y())
                                                                 .arg(inView.width())
                                                                 .arg(inView.height())));
    QTest::mouseClick(screen.child<QPushButton>("loginQrToggle"), Qt::LeftButton);
    QVERIFY(screen.shown("loginErrorHolder"));
  }

  // Unticked, the agreement disables the sign-in buttons and the QR toggle; the keyboard's done
  // action then asks for it under the row and closes the QR panel.
  void agreementGatesSignIn() {
    Screen screen;
    QTest::mouseClick(screen.child<QPushButton>("loginQrToggle"), Qt::LeftButton);
    QVERIFY(screen.page()->isQrPanelShown());
    QTest::mouseClick(screen.child("auth_app_agreement_checkbox"), Qt::LeftButton);
    QVERIFY(!screen.page()->isAgreementAccepted());
    QVERIFY(!screen.page()->isQrPanelShown());
    for (const char* button :
         {"loginButton", "loginGoogleButton", "loginAppleButton", "loginQrToggle"})
      QVERIFY2(!screen.child(button)->isEnabled(), button);
    QVERIFY(!screen.shown("auth_app_agreement_error"));
    screen.page()->accountField()->setText(QStringLiteral("alice"));
    screen.page()->passwordField()->setText(QStringLiteral("pw"));
    QTest::keyClick(screen.page()->passwordField(), Qt::Key_Return);
    QVERIFY(screen.shown("auth_app_agreement_error"));
    QCOMPARE(screen.child<QLabel>("auth_app_agreement_error")->text(),
             i18n::tr(u"auth_app_agreement_required"));
    QCOMPARE(screen.page()->controller()->attemptEpoch(), 0);
    // Ticking again clears the request.
    QTest::mouseClick(screen.child("auth_app_agreement_checkbox"), Qt::LeftButton);
    QVERIFY(!screen.shown("auth_app_agreement_error"));
    QVERIFY(screen.child("loginButton")->isEnabled());
  }

  // The row shows no line for blank error text; while the owner is busy the box does not react,
  // but the link still opens the application agreement, whose own link opens the user agreement
  // above it.
  void consentRowAndAgreementLinks() {
    Screen screen;
    auto* row = screen.child<auth::AppAgreementConsentRow>("appAgreementConsentRow");
    row->setErrorText(QStringLiteral("  \t "));
    QVERIFY(!row->isErrorShown());
    screen.page()->controller()->bindableIsLoading().setValue(true);
    QVERIFY(!screen.child("loginButton")->isEnabled());
    QVERIFY(!screen.child("loginLinks")->isEnabled());
    QTest::mouseClick(row->checkBox(), Qt::LeftButton);
    QVERIFY(screen.page()->isAgreementAccepted());
    QVERIFY(row->isAccepted());
    QTest::mouseClick(row->linkButton(), Qt::LeftButton);
    QCOMPARE(screen.router.currentRouteName(), QStringLiteral("/app-agreement"));
    QVERIFY(qobject_cast<auth::AppAgreementPage*>(screen.view.currentPage()));
    QTest::mouseClick(screen.child<QPushButton>("userAgreementLink"), Qt::LeftButton);
    QCOMPARE(screen.router.currentRouteName(), QStringLiteral("/user-agreement"));
    QVERIFY(screen.router.pop());
    QCOMPARE(screen.router.currentRouteName(), QStringLiteral("/app-agreement"));
  }

  // The picker puts the chosen region's remembered credentials into both fields (or empties
  // them); the cross-region button keeps what was typed.
  void regionChoiceAndCrossRegionButton() {
    prefs()->setString(QStringLiteral("login_saved_account_global"), QStringLiteral("gina"));
    prefs()->setString(QStringLiteral("login_saved_password_global"), QStringLiteral("g-pw"));
    Screen screen;
    LoginPage* page = screen.page();
    QTRY_VERIFY(page->controller()->isLoading() == false);
    page->accountField()->setText(QStringLiteral("typed"));
    page->passwordField()->setText(QStringLiteral("typed-pw"));
    page->chooseRegion(AppRegion::global);
    QTRY_COMPARE(page->accountField()->text(), QStringLiteral("gina"));
    QCOMPARE(page->passwordField()->text(), QStringLiteral("g-pw"));
    page->chooseRegion(AppRegion::cn);
    QTRY_COMPARE(page->accountField()->text(), QString());
    QCOMPARE(page->passwordField()->text(), QString());

    page->accountField()->setText(QStringLiteral("typed"));
    page->controller()->bindableErrorText().setValue(QStringLiteral("wrong"));
    page->controller()->bindableShowCrossRegionHint().setValue(true);
    auto* button = screen.child<QPushButton>("loginCrossRegionButton");
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), i18n::tr(u"login_cross_region_switch_btn",
                                      {{QStringLiteral("region"), i18n::tr(u"region_global")}}));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(page->controller()->region(), AppRegion::global);
    QTest::qWait(50);
    QCOMPARE(page->accountField()->text(), QStringLiteral("typed"));
    QVERIFY(!button->isVisible());
  }

  // With both sign-in flags off only the divider of the third-party block remains; the phone
  // link follows the region's options.
  void flagsAndOptionsDecideWhatShows() {
    Screen screen(QStringLiteral("/login"), 1280, {});
    QVERIFY(screen.shown("loginThirdPartyDivider"));
    QVERIFY(!screen.shown("loginGoogleButton"));
    QVERIFY(!screen.shown("loginAppleButton"));
    QVERIFY(!screen.shown("regionPicker"));
    QVERIFY(!screen.shown("loginRegisterLink"));
    QVERIFY(screen.shown("loginResetLink"));
    QVERIFY(!screen.shown("loginPhoneLink"));
    screen.page()->controller()->bindableAuthMethods().setValue(auth::AuthMethods{"cn", true});
    QVERIFY(screen.shown("loginPhoneLink"));
    auto* links = screen.child<auth::LoginLinks>("loginLinks");
    QVERIFY(links->sharesLine());
    // Without the registration link the reset link stands centred, not alone at the right.
    QWidget* reset = screen.child("loginResetLink");
    QVERIFY(qAbs(reset->geometry().center().x() - links->width() / 2) <= 2);
    screen.flags->bindableFeatures().setValue({QStringLiteral("auth_register")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(screen.shown("loginRegisterLink"));
    QCOMPARE(reset->geometry().right(), links->width() - 1);
    links->resize(279, links->height());
    QVERIFY(!links->sharesLine());
  }
};

YORB_TEST(LoginPageTest)
#include "LoginPageTest.moc"
