/*
 * Drives the phone login, register and reset password pages through the application's real routes,
 * against a service on loopback. Each test builds a Screen, which points the endpoints at that
 * service, navigates to one route and shows the view; the test then finds widgets in the current
 * page by object name. The root router and the region endpoints are process-wide, so a Screen sets
 * them while it lives and its destructor puts them back. One test types into the fields, one
 * samples rendered pixels against the theme, and one saves pictures of each page.
 */
#include "DevService.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "auth/PhoneLoginController.h"
#include "auth/ui/PhoneLoginPage.h"
#include "auth/ui/RegisterPage.h"
#include "auth/ui/ResetPasswordPage.h"
#include "core/flags/FeatureFlagService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/theme/Theme.h"
#include "startup/ui/AppRoutes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;

namespace {

// The application's routes over a registry of their own, with the service on loopback.
struct Screen {
  test::DevService svc;
  // Declaration order matters: the services, the router and the view are each built from members
  // above them, and destruction runs in reverse, so the view goes before its router and the router
  // before the registry.
  core::ServiceRegistry registry;
  core::FeatureFlagService* flags = registry.put(new core::FeatureFlagService);
  auth::AuthService* auth = registry.put(new auth::AuthService);
  core::Router router{registry, startup::appRoutes()};
  core::RouterView view{router};

  Screen(const QString& route, const QVariant& arguments = {}) {
    // Both regions lead to the same loopback service, so the choice of region cannot send a
    // request elsewhere.
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {svc.baseUrl().toString(), svc.wsUrl().toString()});
    auth->applyApiBaseUrl(svc.baseUrl().toString());
    flags->bindableFeatures().setValue({QStringLiteral("region_select")});
    core::Router::setRoot(&router);
    view.resize(1280, 800);
    router.toNamed(route, arguments);
    view.show();
  }
  ~Screen() {
    core::Router::setRoot(nullptr);
    http::resetRegionEndpoints();
  }
  // Gives null when the current page has no descendant of that name and type; the view must
  // already have a page.
  template <class T> T* child(const char* name) const {
    return view.currentPage()->findChild<T*>(QString::fromLatin1(name));
  }
};

} // namespace

class VerificationPagesTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs after every test function and data row, even when a failed check returned early, so a
  // look never leaks into the next one.
  void cleanup() { test::applyScreenLook({}); }

  // The code field takes digits only, at most six; the buttons follow the controller.
  void phoneFieldsFollowTheRules() {
    Screen screen(QStringLiteral("/phone-login"), QVariantMap{{"mode", "bind"}});
    auto* page = qobject_cast<auth::PhoneLoginPage*>(screen.view.currentPage());
    QVERIFY(page);
    // The "a" is dropped without using up a place, so 1 to 6 fill the field and the 7 is refused.
    QTest::keyClicks(page->codeField(), QStringLiteral("12a34567"));
    QCOMPARE(page->codeField()->text(), QStringLiteral("123456"));
    QCOMPARE(page->controller()->mode(), auth::PhoneFlowMode::bind);
    QVERIFY(!screen.child<QPushButton>("phoneSendCode")->isEnabled());
    QTest::keyClicks(page->phoneField(), QStringLiteral("13800001111"));
    QVERIFY(screen.child<QPushButton>("phoneSendCode")->isEnabled());
    QVERIFY(screen.child<QPushButton>("phoneSubmit")->isEnabled());
    // The widget must not exist in bind mode; a hidden one would still be found and fail here.
    QVERIFY(!screen.child<QWidget>("phoneSwitchToEmail"));
  }

  // The country code picker stands in the row of fields as one of them: filled like them, with
  // the code in the text colour, not the red of a button.
  void countryCodeLooksLikeTheFields() {
    test::applyScreenLook({});
    Screen screen(QStringLiteral("/phone-login"));
    QCoreApplication::processEvents();
    auto* box = screen.child<QWidget>("phoneCountryCode");
    QVERIFY(box);
    const theme::Theme& t = theme::ThemeState::instance().current();
    const QImage image = box->grab().toImage();
    const auto distance = [](const QColor& a, const QColor& b) {
      return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
    };
    QVERIFY(distance(image.pixelColor(image.width() / 2, 4), t.palette.inputFill) < 20);
    // The ink of the code, inside the border.
    QColor ink = t.palette.inputFill;
    // Keeps the pixel farthest from the fill. Starting from the fill itself, at distance 0, lets
    // the first differing pixel replace it.
    for (int y = 6; y < image.height() - 6; ++y)
      for (int x = 6; x < image.width() / 2; ++x)
        if (distance(image.pixelColor(x, y), t.palette.inputFill) >
            distance(ink, t.palette.inputFill))
          ink = image.pixelColor(x, y);
    QVERIFY(distance(ink, t.palette.text) < 90);
  }

  void gallery_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("name");
    QTest::newRow("phone") << "/phone-login"
                           << "phone_login";
    QTest::newRow("register") << "/register"
                              << "register";
    QTest::newRow("reset") << "/reset-password"
                           << "reset_password";
  }
  void gallery() {
    QFETCH(QString, route);
    QFETCH(QString, name);
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      // The look is applied before the Screen is built, so the page is created under it.
      test::applyScreenLook(look);
      Screen screen(route);
      QTest::qWait(300); // the region's options and the first captcha
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)})
        QVERIFY(
            !test::grabScreen(&screen.view, "auth", test::screenName(name, look), size, look.dark)
                 .isEmpty());
    }
  }
};

YORB_TEST(VerificationPagesTest)
#include "VerificationPagesTest.moc"
