/*
 * Builds the account registration form and connects it to a RegisterController, which does the
 * sending and registering. Field texts are read at the moment of a click or Enter and passed on as
 * typed. Controller changes come back through property notifiers to refresh(), which sets the
 * buttons, consent row and error box from the current state. The agreement flag and its error live
 * in the page itself, and both actions must pass agreementChecked() before they reach the
 * controller.
 */
#include "auth/ui/RegisterPage.h"

#include "auth/ui/AppAgreementConsentRow.h"
#include "auth/ui/AuthFormParts.h"
#include "auth/ui/RegionPicker.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/SnackbarSink.h"
#include "core/ui/FeatureGate.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace yorb::auth {

namespace {

// Leaves the stack alone when the login route is already active, so the link doesn't rebuild that
// screen.
void redirectToLoginIfNeeded() {
  if (!core::RootRouteNavigator::isRouteActive(QStringLiteral("/login")))
    core::RootRouteNavigator::resetToLogin();
}

} // namespace

// Takes both buttons over as children and places them by hand in resizeEvent(), without a layout.
LinkPair::LinkPair(QPushButton* left, QPushButton* right, QWidget* parent)
    : QWidget(parent), left_(left), right_(right) {
  left_->setParent(this);
  right_->setParent(this);
}

QSize LinkPair::sizeHint() const {
  return QSize(left_->sizeHint().width() + right_->sizeHint().width(),
               qMax(left_->sizeHint().height(), right_->sizeHint().height()));
}

// Must use the same width limit as resizeEvent(), or the reserved height won't match the
// arrangement. With buttons 20 and 24 high it gives 48 below the limit and 24 from it on.
int LinkPair::heightForWidth(int width) const {
  const int h = qMax(left_->sizeHint().height(), right_->sizeHint().height());
  return width < kSideBySideMinWidth ? 2 * h : h;
}

void LinkPair::resizeEvent(QResizeEvent*) {
  stacked_ = width() < kSideBySideMinWidth;
  const QSize l = left_->sizeHint();
  const QSize r = right_->sizeHint();
  if (stacked_) {
    // Stacked links are cut to the available width, so a long translation can't reach past the
    // edge.
    left_->setGeometry(0, 0, qMin(width(), l.width()), l.height());
    right_->setGeometry(0, l.height(), qMin(width(), r.width()), r.height());
  } else {
    left_->setGeometry(0, 0, l.width(), l.height());
    // The right link is flush with the right edge: in a width of 400, a link 100 wide starts at
    // 300.
    right_->setGeometry(width() - r.width(), 0, r.width(), r.height());
  }
}

RegisterPage::RegisterPage(const core::RouteInstance& route, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("registerPage"));
  core::ServiceRegistry* registry = route.registry;
  // The controller must exist before the picker, which binds to its region at once.
  controller_ = routeController<RegisterController>(route, this);
  // The callbacks given to child widgets hold this guarded pointer, so a late call after the page
  // is gone does nothing.
  QPointer<RegisterPage> self = this;
  auto* picker = new RegionPicker(controller_->bindableRegion(), [self](http::AppRegion region) {
    if (self && self->controller_) self->controller_->changeRegion(region);
  });
  auto* gate = new core::FeatureGate(QStringLiteral("region_select"), picker, nullptr, registry);
  QVBoxLayout* column =
      buildAuthPage(this, i18n::tr(u"register_title"), authBarActions(gate), "registerScroll");
  QWidget* host = column->parentWidget();

  column->addWidget(authLogo("registerLogo", host), 0, Qt::AlignHCenter);
  addAuthSubtitle(column, i18n::tr(u"register_subtitle"), true);
  const AuthEmailPasswordFields fields = addAuthEmailPasswordFields(
      column, i18n::tr(u"auth_password"), "registerEmailField", "registerPasswordField");
  email_ = fields.email;
  password_ = fields.password;
  const AuthEmailCodeRow codeRow =
      addAuthEmailCodeRow(column, "registerCodeField", "registerSendCode");
  code_ = codeRow.code;
  send_ = codeRow.send;

  // Giving consent clears the reminder at once. Withdrawing it sets no error; that appears on the
  // next attempt to send or submit.
  consent_ = new AppAgreementConsentRow(
      [self](bool accepted) {
        if (!self) return;
        self->agreementAccepted_ = accepted;
        if (accepted) self->agreementError_.clear();
        self->refresh();
      },
      [] {
        if (core::Router* router = core::Router::root())
          router->toNamed(QStringLiteral("/app-agreement"));
      },
      host);
  column->addWidget(consent_);

  error_ = new AuthErrorBox("registerErrorBox", host);
  column->addWidget(error_);

  register_ = new BusyButton(i18n::tr(u"register_btn"), 20, host);
  register_->setObjectName(QStringLiteral("registerButton"));
  register_->setProperty("variant", QStringLiteral("filled"));
  register_->setFixedHeight(kAuthFieldHeight);
  column->addWidget(register_);

  toPhone_ = authTextLink(i18n::tr(u"register_to_phone"), "registerToPhone", host);
  column->addWidget(toPhone_, 0, Qt::AlignHCenter);
  auto* toLogin = authTextLink(i18n::tr(u"register_to_login"), "registerToLogin", host);
  auto* toReset = authTextLink(i18n::tr(u"register_to_reset"), "registerToReset", host);
  auto* links = new LinkPair(toLogin, toReset, host);
  links->setObjectName(QStringLiteral("registerLinks"));
  column->addWidget(links);
  column->addStretch(1);

  // Enter walks from email to password to code and then submits. This path doesn't go through the
  // register button, so it works even while that button is disabled for missing consent, and
  // submit() then shows the reminder.
  connect(code_, &QLineEdit::returnPressed, this, &RegisterPage::submit);
  connect(email_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
  connect(password_, &QLineEdit::returnPressed, code_, [this] { code_->setFocus(); });
  connect(send_, &QPushButton::clicked, this, &RegisterPage::send);
  connect(register_, &QPushButton::clicked, this, &RegisterPage::submit);
  connect(toPhone_, &QPushButton::clicked, this, [] {
    core::Router* router = core::Router::root();
    if (!router) return;
    const core::RouteInstance* top = router->current();
    // The id is noted before navigating, because afterwards current() may be the new screen.
    const QString old = top ? top->id : QString();
    // The new route is pushed first and the old one is removed only if toNamed() returned an empty
    // string. Otherwise the old route stays, so the user is not left without a screen.
    if (router->toNamed(QStringLiteral("/phone-login")).isEmpty() && !old.isEmpty())
      router->removeRoute(old);
  });
  connect(toLogin, &QPushButton::clicked, this, [] { redirectToLoginIfNeeded(); });
  connect(toReset, &QPushButton::clicked, this, [] {
    // Avoids stacking a second reset screen when one is already active.
    if (core::RootRouteNavigator::isRouteActive(QStringLiteral("/reset-password"))) return;
    if (core::Router* router = core::Router::root())
      router->toNamed(QStringLiteral("/reset-password"));
  });

  // The notifiers are stored because each unsubscribes when destroyed. The generic parameter lets
  // one helper take bindables of different value types.
  const auto watch = [this](auto bindable) {
    watches_.push_back(bindable.addNotifier([this] { refresh(); }));
  };
  watch(controller_->bindableRegistering());
  watch(controller_->bindableSendingCode());
  watch(controller_->bindableCountdown());
  watch(controller_->bindableAuthMethods());
  watch(controller_->bindableErrorText());
  // Only a change of the text shows a snack bar: the same error twice shows it once.
  watches_.push_back(controller_->bindableErrorText().addNotifier([this] {
    // A cleared or blank error also counts as a change, so it is filtered out here. An open snack
    // bar is closed before the new one is requested.
    const QString text = controller_ ? controller_->errorText() : QString();
    if (text::trimmed(text).isEmpty()) return;
    core::closeCurrentSnackbar();
    core::requestSnackbar(i18n::tr(u"common_error"), text);
  }));
  takeKeyboardOnShow(this, email_);
  // Notifiers fire on changes only, so the first state is set by hand, once all the widgets exist.
  refresh();
}

// Returns whether the agreement is accepted and, if not, puts the reminder into the consent row as
// a side effect. Call it only in answer to a user action.
bool RegisterPage::agreementChecked() {
  if (agreementAccepted_) return true;
  agreementError_ = i18n::tr(u"auth_app_agreement_required");
  refresh();
  return false;
}

void RegisterPage::submit() {
  // The agreement is tested first, so the reminder appears whatever the state of the controller.
  if (!agreementChecked() || !controller_) return;
  controller_->submit(email_->text(), code_->text(), password_->text());
}

void RegisterPage::send() {
  if (!agreementChecked() || !controller_) return;
  controller_->sendCode(email_->text());
}

// Rebuilds the whole visible state from the controller and the two agreement members, so it can be
// called after any change and in any order. It does nothing once the controller is gone.
void RegisterPage::refresh() {
  if (!controller_) return;
  const bool registering = controller_->isRegistering();
  // Sending a code needs both the controller's permission and the consent, so ticking the box has
  // to trigger a refresh too.
  send_->setEnabled(controller_->canSendCode() && agreementAccepted_);
  send_->setBusy(controller_->isSendingCode());
  send_->setLabel(countdownLabel(controller_->countdown(), i18n::tr(u"auth_send_code_btn")));
  consent_->setAccepted(agreementAccepted_);
  consent_->setErrorText(agreementError_);
  // Consent can't be changed while a registration is running.
  consent_->setRowEnabled(!registering);
  error_->setText(controller_->errorText());
  register_->setEnabled(!registering && agreementAccepted_);
  register_->setBusy(registering);
  // The link to the phone screen follows the authentication methods and appears or goes when they
  // change.
  toPhone_->setVisible(controller_->authMethods().phoneRegisterEnabled);
}

} // namespace yorb::auth
