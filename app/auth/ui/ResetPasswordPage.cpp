/*
 * Builds the reset form once in the constructor and then keeps it in step with its controller.
 * Typed text goes one way: submit() and send() read the line edits and pass their text on as it
 * is, empty or not. State comes back the other way: notifiers on six controller properties all
 * lead to refresh(), which sets the state-dependent widgets from the current values.
 */
#include "auth/ui/ResetPasswordPage.h"

#include "auth/ui/AuthFormParts.h"
#include "auth/ui/CaptchaImage.h"
#include "auth/ui/RegionPicker.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/FeatureGate.h"
#include "core/ui/IconButton.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace yorb::auth {

ResetPasswordPage::ResetPasswordPage(const core::RouteInstance& route, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("resetPasswordPage"));
  core::ServiceRegistry* registry = route.registry;
  // Kept in a QPointer, which turns null when the controller is destroyed, so the handlers below
  // test it before use. The constructor itself uses it untested and needs a live controller here.
  controller_ = routeController<ResetPasswordController>(route, this);
  const theme::Theme& t = core::themeOf(this);
  // The picker gets a plain callable, not a connection that Qt drops with its receiver. The guard
  // makes a region chosen after the page has gone do nothing.
  QPointer<ResetPasswordPage> self = this;
  auto* picker = new RegionPicker(controller_->bindableRegion(), [self](http::AppRegion region) {
    if (self && self->controller_) self->controller_->changeRegion(region);
  });
  auto* gate = new core::FeatureGate(QStringLiteral("region_select"), picker, nullptr, registry);
  QVBoxLayout* column =
      buildAuthPage(this, i18n::tr(u"reset_title"), authBarActions(gate), "resetScroll");
  // The widget that carries the column's layout. Widgets made below take it as parent, so they sit
  // in the page's content from the start.
  QWidget* host = column->parentWidget();

  addAuthSubtitle(column, i18n::tr(u"reset_subtitle"), true);
  const AuthEmailPasswordFields fields = addAuthEmailPasswordFields(
      column, i18n::tr(u"reset_new_password"), "resetEmailField", "resetPasswordField");
  email_ = fields.email;
  password_ = fields.password;

  captchaBlock_ = new QWidget(host);
  captchaBlock_->setObjectName(QStringLiteral("resetCaptchaBlock"));
  auto* captchaRow = new QHBoxLayout(captchaBlock_);
  captchaRow->setContentsMargins(0, 0, 0, 0);
  captchaRow->setSpacing(t.spacing.s);
  captchaAnswer_ = authField(i18n::tr(u"auth_captcha"), "resetCaptchaField", captchaBlock_);
  captcha_ = new CaptchaImage(captchaBlock_);
  captchaRing_ = new core::CircularProgressIndicator(18, 2, captcha_);
  // The ring lies over the picture outside any layout, so it is centred by hand, using the 18
  // given to its constructor. A picture 100 wide would put it at x = (100 - 18) / 2 = 41.
  captchaRing_->move((captcha_->width() - 18) / 2, (captcha_->height() - 18) / 2);
  auto* refreshButton = new core::IconButton(theme::AppIcon::refresh,
                                             i18n::tr(u"auth_refresh_captcha"), captchaBlock_);
  refreshButton->setObjectName(QStringLiteral("resetRefreshCaptcha"));
  captchaRow->addWidget(captchaAnswer_, 1);
  captchaRow->addWidget(captcha_);
  captchaRow->addWidget(refreshButton);
  column->addWidget(captchaBlock_);
  // Stands in for the captcha block while that is hidden; refresh() shows exactly one of the two.
  captchaGap_ = new QWidget(host);
  captchaGap_->setFixedHeight(t.spacing.xs);
  column->addWidget(captchaGap_);

  const AuthEmailCodeRow codeRow = addAuthEmailCodeRow(column, "resetCodeField", "resetSendCode");
  code_ = codeRow.code;
  send_ = codeRow.send;

  error_ = new AuthErrorBox("resetErrorBox", host);
  column->addWidget(error_);

  reset_ = new BusyButton(i18n::tr(u"reset_btn"), 20, host);
  reset_->setObjectName(QStringLiteral("resetButton"));
  reset_->setProperty("variant", QStringLiteral("filled"));
  reset_->setFixedHeight(kAuthFieldHeight);
  column->addWidget(reset_);

  auto* linkRow = new QHBoxLayout;
  auto* toLogin = authTextLink(i18n::tr(u"reset_to_login"), "resetToLogin", host);
  auto* toRegister = authTextLink(i18n::tr(u"reset_to_register"), "resetToRegister", host);
  linkRow->addWidget(toLogin);
  linkRow->addStretch(1);
  linkRow->addWidget(toRegister);
  column->addLayout(linkRow);
  column->addStretch(1);

  connect(refreshButton, &core::IconButton::clicked, this, [this] {
    if (controller_) controller_->loadCaptcha();
  });
  // Return walks the form in reading order, from e-mail to password, captcha answer and code, and
  // submits from the last field.
  connect(email_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
  connect(password_, &QLineEdit::returnPressed, captchaAnswer_,
          [this] { captchaAnswer_->setFocus(); });
  connect(captchaAnswer_, &QLineEdit::returnPressed, code_, [this] { code_->setFocus(); });
  connect(code_, &QLineEdit::returnPressed, this, &ResetPasswordPage::submit);
  connect(send_, &QPushButton::clicked, this, &ResetPasswordPage::send);
  connect(reset_, &QPushButton::clicked, this, &ResetPasswordPage::submit);
  connect(toLogin, &QPushButton::clicked, this, [] {
    if (!core::RootRouteNavigator::isRouteActive(QStringLiteral("/login")))
      core::RootRouteNavigator::resetToLogin();
  });
  connect(toRegister, &QPushButton::clicked, this, [] {
    if (core::RootRouteNavigator::isRouteActive(QStringLiteral("/register"))) return;
    if (core::Router* router = core::Router::root()) router->toNamed(QStringLiteral("/register"));
  });

  // A QPropertyNotifier unregisters when it is destroyed, so the handles must be stored; a
  // discarded one would end its watch at once.
  const auto watch = [this](auto bindable) {
    watches_.push_back(bindable.addNotifier([this] { refresh(); }));
  };
  watch(controller_->bindableResetting());
  watch(controller_->bindableSendingCode());
  watch(controller_->bindableCountdown());
  watch(controller_->bindableCaptchaLoading());
  watch(controller_->bindableCaptchaPicture());
  watch(controller_->bindableErrorText());
  takeKeyboardOnShow(this, email_);
  // addNotifier() reports later changes only, so the first state is applied here. Without it the
  // captcha block and its gap would both show until something changed.
  refresh();
}

void ResetPasswordPage::submit() {
  // The code goes before the password here, unlike on the form. All three are text, so a swapped
  // order would still compile.
  if (controller_) controller_->submit(email_->text(), code_->text(), password_->text());
}

void ResetPasswordPage::send() {
  if (controller_) controller_->sendCode(captchaAnswer_->text(), email_->text());
}

void ResetPasswordPage::refresh() {
  if (!controller_) return;
  // One answer drives three widgets, so they can't disagree: when it is false the block hides, the
  // gap shows and the send button is disabled.
  const bool canSend = controller_->canSendCode();
  captchaBlock_->setVisible(canSend);
  captchaGap_->setVisible(!canSend);
  captcha_->setImageText(controller_->captchaPicture());
  captchaRing_->setVisible(controller_->isCaptchaLoading());
  send_->setEnabled(canSend);
  send_->setBusy(controller_->isSendingCode());
  send_->setLabel(countdownLabel(controller_->countdown(), i18n::tr(u"auth_send_code_btn")));
  error_->setText(controller_->errorText());
  reset_->setEnabled(!controller_->isResetting());
  reset_->setBusy(controller_->isResetting());
}

} // namespace yorb::auth
