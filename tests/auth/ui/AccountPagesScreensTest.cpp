/*
 * Opens the change-password page and the account dialogs as real widgets, checks their behaviour
 * and grabs a picture of them for each screen look and size. The dialog tests share one path: a
 * host window gets an overlay, a show call returns a task, the open route is found on the overlay,
 * and the task must finish once the dialog is closed. The page tests build the application's
 * routes instead and make their router the root one. The look and the root router are global, so a
 * look is applied before any widget is built and the root is cleared before its router goes away.
 */
#include "DevService.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "auth/AvatarCropperService.h"
#include "auth/ui/AccountDeletion.h"
#include "auth/ui/AvatarCropDialog.h"
#include "auth/ui/ChangePasswordPage.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/theme/Theme.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/StandardDialogs.h"
#include "settings/MePageController.h"
#include "settings/ui/EditProfileDialog.h"
#include "startup/ui/AppRoutes.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;

namespace {

// The window is shown at its final size before the overlay is installed on it. The caller owns the
// window and keeps it until the dialog's task has finished; the layout and label belong to it
// through Qt parenting.
std::unique_ptr<QWidget> hostPage(QSize size) {
  auto w = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(w.get());
  layout->addWidget(new QLabel(QStringLiteral("Me")));
  layout->addStretch(1);
  w->resize(size);
  w->show();
  core::OverlayHost::install(w.get());
  return w;
}

// Walks the overlay's entries from the last to the first and skips routes already closed, so a
// dialog that is on its way out is not mistaken for the open one. Returns null without a host or
// an open route, which lets callers poll it with QTRY_VERIFY.
core::ModalRoute* openRoute() {
  core::OverlayHost* host = core::OverlayHost::root();
  const QList<QWidget*> entries = host ? host->entries() : QList<QWidget*>();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (auto* route = qobject_cast<core::ModalRoute*>(*it); route && !route->isClosed())
      return route;
  return nullptr;
}

// Draws the test picture in memory, so no image file is needed. It is deliberately not square:
// 1000 x 500 leaves the crop dialog something to cut away at the sides.
QByteArray landscapePng() {
  QImage image(1000, 500, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 1000, 500);
  sky.setColorAt(0, QColor(0x2B, 0x6C, 0xB0));
  sky.setColorAt(1, QColor(0xF6, 0xAD, 0x55));
  p.fillRect(image.rect(), sky);
  p.setBrush(QColor(0xFF, 0xF5, 0xE1));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(500, 250), 150, 150);
  // Painting has to end before the image is encoded below.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The flag says whether the username was already changed once; editProfileDialog expects true to
// lock the username field.
auth::AuthUser sampleUser(bool usernameModified) {
  auth::AuthUser user;
  user.id = QStringLiteral("1001");
  user.username = QStringLiteral("alice");
  user.nickname = QStringLiteral("Alice");
  user.introduction = QStringLiteral("Builds agents.\nLikes tea.");
  user.usernameModified = usernameModified;
  return user;
}

// One size on each side of the 600 px limit that editProfileDialog uses to pick its user.
const QList<QSize> kDialogSizes{QSize(1280, 800), QSize(420, 760)};

} // namespace

// The account pages: the change-password route and the profile, avatar and deletion dialogs,
// light and dark, in English and Chinese.
class AccountPagesScreensTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs this after each test function, including one that a failed QVERIFY left early, so
  // neither a look nor a dialog presenter carries over to the next.
  void cleanup() {
    test::applyScreenLook({});
    auth::AvatarCropperService::setDialogPresenter({});
  }

  // One eye shows both passwords; an empty form reports in the error box.
  void changePasswordPage() {
    test::DevService svc;
    core::ServiceRegistry registry;
    registry.put(new auth::AuthService);
    core::Router router{registry, startup::appRoutes()};
    core::RouterView view{router};
    core::Router::setRoot(&router);
    view.resize(1280, 800);
    router.toNamed(QStringLiteral("/change-password"));
    view.show();
    auto* page = qobject_cast<auth::ChangePasswordPage*>(view.currentPage());
    QVERIFY(page);
    QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Password);
    auto* eye =
        page->findChild<QAbstractButton*>(QStringLiteral("changePasswordConfirmFieldToggle"));
    QVERIFY(eye);
    eye->click();
    QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Normal);
    QCOMPARE(page->confirmationField()->echoMode(), QLineEdit::Normal);
    // Nothing has been typed, so the missing password is what gets reported. The text is polled
    // because it may only be set once the event loop runs.
    page->submit();
    QTRY_COMPARE(page->controller()->errorText(), i18n::tr(u"auth_error_password_required"));
    // The router is a local object; the root must not go on pointing at it after the function
    // returns.
    core::Router::setRoot(nullptr);
  }

  void changePasswordGallery() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      // The look comes first, so that the page built below takes its colours and texts from it.
      // Registry, router and view are new for each look.
      test::applyScreenLook(look);
      core::ServiceRegistry registry;
      registry.put(new auth::AuthService);
      core::Router router{registry, startup::appRoutes()};
      core::RouterView view{router};
      core::Router::setRoot(&router);
      view.resize(1280, 800);
      router.toNamed(QStringLiteral("/change-password"));
      view.show();
      auto* page = qobject_cast<auth::ChangePasswordPage*>(view.currentPage());
      QVERIFY(page);
      page->submit(); // the error box shows
      // The error text is not checked here; the pause only lets the event loop run, so that the
      // box is laid out before the pictures are taken.
      QTest::qWait(50);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)})
        QVERIFY(!test::grabScreen(&view, "auth", test::screenName("change_password", look), size,
                                  look.dark)
                     .isEmpty());
      core::Router::setRoot(nullptr);
    }
  }

  void editProfileDialog() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : kDialogSizes) {
        auto window = hostPage(size);
        core::ServiceRegistry registry;
        settings::MePageController controller(registry);
        // Ties the two username states to the two sizes instead of adding a third loop: 1280 gives
        // false, an editable name and the picture "edit_profile"; 420 gives true, a locked name
        // and "edit_profile_username_used".
        const bool used = size.width() < 600;
        // The task is declared last, so on an early return it is destroyed before the controller,
        // registry and window it was started with.
        core::Task<void> shown =
            settings::showEditProfileDialog(controller, sampleUser(used), window.get());
        QTRY_VERIFY(openRoute());
        auto* username = openRoute()->findChild<QLineEdit*>(QStringLiteral("editProfileUsername"));
        QVERIFY(username);
        QCOMPARE(username->isEnabled(), !used);
        QVERIFY(!test::grabScreen(
                     window.get(), "auth",
                     test::screenName(used ? "edit_profile_username_used" : "edit_profile", look),
                     size, look.dark)
                     .isEmpty());
        settings::closeEditProfileDialog();
        QVERIFY(test::finish(shown));
      }
    }
  }

  // The zoom line follows the slider; Save gives a 512 x 512 PNG.
  void avatarCropDialog() {
    auto window = hostPage(QSize(1280, 800));
    const auth::AvatarCropTexts texts =
        auth::AvatarCropTexts::resolve({QStringLiteral("en"), QStringLiteral("US")});
    core::Task<std::optional<QByteArray>> shown =
        auth::showAvatarCropDialog(landscapePng(), texts, window.get());
    QTRY_VERIFY(openRoute());
    auto* dialog = openRoute()->findChild<auth::AvatarCropDialog*>();
    QVERIFY(dialog);
    // The scale below depends on the picture, so loading has to be over before it is read.
    QTRY_VERIFY(!dialog->isLoading());
    // At 0.64 the 1000 x 500 picture measures 640 x 320; another size in landscapePng() would call
    // for another number here.
    QCOMPARE(dialog->geometry().baseScale(), 0.64);
    auto* zoom = dialog->findChild<QLabel*>(QStringLiteral("avatarCropZoomValue"));
    QCOMPARE(zoom->text(), QStringLiteral("100%"));
    dialog->slider()->setValue(dialog->slider()->maximum());
    QCOMPARE(zoom->text(), QStringLiteral("400%"));
    dialog->save();
    // Two optionals are nested: the outer one tells whether the task finished, the inner one
    // whether the dialog gave a picture. Bytes that cannot be decoded make a null image of size 0
    // x 0, which fails the size check too.
    const auto bytes = test::finish(shown);
    QVERIFY(bytes && *bytes);
    QCOMPARE(QImage::fromData(**bytes, "PNG").size(), QSize(512, 512));
  }

  void avatarCropGallery() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      // The dialog's texts are passed in rather than looked up, so they have to be resolved for
      // the look's language; a look other than zh_CN gets English.
      const i18n::AppLocale locale =
          look.locale == "zh_CN" ? i18n::AppLocale{QStringLiteral("zh"), QStringLiteral("CN")}
                                 : i18n::AppLocale{QStringLiteral("en"), QStringLiteral("US")};
      for (const QSize size : kDialogSizes) {
        auto window = hostPage(size);
        core::Task<std::optional<QByteArray>> shown = auth::showAvatarCropDialog(
            landscapePng(), auth::AvatarCropTexts::resolve(locale), window.get());
        QTRY_VERIFY(openRoute());
        auto* dialog = openRoute()->findChild<auth::AvatarCropDialog*>();
        QTRY_VERIFY(dialog && !dialog->isLoading());
        // Zoom and pan move the picture away from its opening position, so that the grab shows an
        // adjusted crop.
        dialog->slider()->setValue(dialog->slider()->maximum() / 6);
        dialog->panBy(QPointF(-60, 20));
        QVERIFY(!test::grabScreen(window.get(), "auth", test::screenName("avatar_crop", look), size,
                                  look.dark)
                     .isEmpty());
        dialog->cancel();
        const auto result = test::finish(shown);
        // Cancelling still finishes the task, but with an empty inner value: no picture was
        // chosen.
        QVERIFY(result && !*result);
      }
    }
  }

  void accountDeletionDialog() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : kDialogSizes) {
        auto window = hostPage(size);
        // Left empty on purpose: the flow is only ever cancelled here, so no service is needed to
        // delete anything.
        core::ServiceRegistry registry;
        core::Task<void> shown = auth::AccountDeletion::confirmAndDelete(window.get(), &registry);
        QTRY_VERIFY(openRoute());
        auto* hint = openRoute()->findChild<QLabel*>(QStringLiteral("accountDeletionHint"));
        // The word to look for is the same in each language; only the text around it is
        // translated.
        QVERIFY(hint && hint->text().contains(QStringLiteral("DELETE")));
        QVERIFY(!test::grabScreen(window.get(), "auth", test::screenName("account_delete", look),
                                  size, look.dark)
                     .isEmpty());
        // Cancel is not drawn in the red of the destructive action beside it.
        auto* cancel = openRoute()->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        const theme::Theme& t = theme::ThemeState::instance().current();
        const QImage ink = cancel->grab().toImage();
        for (int y = 0; y < ink.height(); ++y)
          for (int x = 0; x < ink.width(); ++x) {
            const QColor c = ink.pixelColor(x, y);
            // Mostly transparent pixels, such as smoothed edges, have no reliable colour and are
            // left out.
            if (c.alpha() < 200) continue;
            for (const QColor& red : {t.colors.primary, t.colors.error})
              QVERIFY(qAbs(c.red() - red.red()) + qAbs(c.green() - red.green()) +
                          qAbs(c.blue() - red.blue()) >
                      60);
          }
        cancel->click();
        QVERIFY(test::finish(shown));
      }
    }
  }

  void phoneBindPrompt() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      auto window = hostPage(QSize(1280, 800));
      core::ConfirmDialogOptions options;
      // The texts are fixed as strings at this point, so they are looked up after the look has
      // been applied.
      options.confirmText = i18n::tr(u"phone_bind_prompt_now");
      options.cancelText = i18n::tr(u"phone_bind_prompt_later");
      core::Task<bool> shown =
          core::showConfirmDialog(window.get(), i18n::tr(u"phone_bind_prompt_body"),
                                  i18n::tr(u"phone_bind_prompt_title"), options);
      QTRY_VERIFY(openRoute());
      QVERIFY(!test::grabScreen(window.get(), "auth", test::screenName("phone_bind_prompt", look),
                                QSize(1280, 800), look.dark)
                   .isEmpty());
      // Closes the prompt without pressing either button; the task must then finish with false,
      // the same as a refusal.
      openRoute()->dismiss();
      const auto answer = test::finish(shown);
      QVERIFY(answer && !*answer);
    }
  }
};

YORB_TEST(AccountPagesScreensTest)
#include "AccountPagesScreensTest.moc"
