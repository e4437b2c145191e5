/*
 * Builds the change password form and keeps it in step with its controller. Input goes one way:
 * the buttons and the Enter key pass the field texts to the controller. State comes back the other
 * way: notifiers on the controller's properties call refresh, which rereads the state and sets the
 * buttons and the error box.
 */
#include "auth/ui/ChangePasswordPage.h"

#include "auth/ui/AuthFormParts.h"
#include "core/i18n/Translations.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace yorb::auth {

namespace {

constexpr int kSubmitHeight = 48;

} // namespace

ChangePasswordPage::ChangePasswordPage(const core::RouteInstance& route, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("changePasswordPage"));
  controller_ = routeController<ChangePasswordController>(route, this);
  QVBoxLayout* column =
      buildAuthPage(this, i18n::tr(u"me_change_password_title"), nullptr, "changePasswordScroll");
  // The column's own widget is the parent for the fields, so they belong to the scrolled content
  // and not to the page around it.
  QWidget* host = column->parentWidget();

  addAuthSubtitle(column, i18n::tr(u"me_change_password_subtitle"), false);
  const AuthEmailCodeRow codeRow =
      addAuthEmailCodeRow(column, "changePasswordCodeField", "changePasswordSendCode");
  code_ = codeRow.code;
  send_ = codeRow.send;

  password_ = authField(i18n::tr(u"reset_new_password"), "changePasswordNewField", host);
  confirmation_ =
      authField(i18n::tr(u"reset_confirm_password"), "changePasswordConfirmField", host);
  addPasswordToggle(QList<QLineEdit*>{password_, confirmation_}, i18n::tr(u"reset_new_password"));
  // Hidden passwords show as "•".
  for (QLineEdit* hidden : {password_, confirmation_})
    hidden->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
  column->addWidget(password_);
  column->addWidget(confirmation_);

  error_ = new AuthErrorBox("changePasswordErrorBox", host);
  column->addWidget(error_);

  submit_ = new BusyButton(i18n::tr(u"me_change_password_submit"), 20, host);
  submit_->setObjectName(QStringLiteral("changePasswordSubmit"));
  submit_->setProperty("variant", QStringLiteral("filled"));
  submit_->setFixedHeight(kSubmitHeight);
  column->addWidget(submit_);
  column->addStretch(1);

  // Enter in the code field moves on to the new password, while Enter in either password field
  // submits.
  connect(code_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
  connect(password_, &QLineEdit::returnPressed, this, &ChangePasswordPage::submit);
  connect(confirmation_, &QLineEdit::returnPressed, this, &ChangePasswordPage::submit);
  connect(submit_, &QPushButton::clicked, this, &ChangePasswordPage::submit);
  connect(send_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->sendCode();
  });

  const auto watch = [this](auto bindable) {
    // A notifier is active just as long as its handle exists, so the handles are kept in watches_;
    // dropping one would end its updates.
    watches_.push_back(bindable.addNotifier([this] { refresh(); }));
  };
  watch(controller_->bindableSubmitting());
  watch(controller_->bindableSendingCode());
  watch(controller_->bindableResendCountdown());
  watch(controller_->bindableErrorText());
  takeKeyboardOnShow(this, code_);
  // Notifiers fire on later changes, so the controller's present state has to be applied once
  // here.
  refresh();
}

void ChangePasswordPage::submit() {
  if (controller_) controller_->submit(code_->text(), password_->text(), confirmation_->text());
}

void ChangePasswordPage::refresh() {
  if (!controller_) return;
  const int left = controller_->resendCountdown();
  // A new code can be requested once no request is running and the countdown is over: with 30
  // seconds left the button stays disabled even after the request has finished.
  send_->setEnabled(!controller_->isSendingCode() && left <= 0);
  send_->setBusy(controller_->isSendingCode());
  send_->setLabel(countdownLabel(left, i18n::tr(u"auth_send_code_btn")));
  error_->setText(controller_->errorText());
  submit_->setEnabled(!controller_->isSubmitting());
  submit_->setBusy(controller_->isSubmitting());
}

} // namespace yorb::auth
