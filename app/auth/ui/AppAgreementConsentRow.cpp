/*
 * Shows the consent check box with its link and error line, and leaves the decision to the owner.
 * A click has already flipped the box when the handler runs, which then either flips it back or
 * reports the new value through the callback. The owner's setters change the widgets without
 * calling back.
 */
#include "auth/ui/AppAgreementConsentRow.h"

#include "auth/ui/AuthCheckBox.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::auth {

AppAgreementConsentRow::AppAgreementConsentRow(std::function<void(bool)> onChanged,
                                               std::function<void()> onOpenAgreement,
                                               QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("appAgreementConsentRow"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(2);
  box_ = new AuthCheckBox(this);
  box_->setObjectName(QStringLiteral("auth_app_agreement_checkbox"));
  // The box starts ticked and stays so until the owner calls setAccepted. The handler is connected
  // further down, and setChecked emits no clicked, so the owner is not told of this first value.
  box_->setChecked(true);
  prefix_ = new core::ThemedLabel(
      i18n::tr(u"auth_app_agreement_prefix"),
      [](const theme::Theme& t) { return t.text.bodySmall; }, this);
  link_ = new QPushButton(i18n::tr(u"auth_app_agreement_link"), this);
  link_->setObjectName(QStringLiteral("auth_app_agreement_link_button"));
  link_->setProperty("variant", QStringLiteral("text"));
  link_->setCursor(Qt::PointingHandCursor);
  link_->setFlat(true);
  link_->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 2px; min-height: 28px; }"));
  line->addWidget(box_);
  line->addWidget(prefix_);
  line->addWidget(link_);
  line->addStretch(1);
  column->addLayout(line);
  error_ = new core::ThemedLabel(
      QString(), [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.colors.error); },
      this);
  error_->setObjectName(QStringLiteral("auth_app_agreement_error"));
  error_->setWordWrap(true);
  // Indented to start under the text, past the check box.
  error_->setContentsMargins(box_->sizeHint().width() + 2, 0, 0, 0);
  error_->hide();
  column->addWidget(error_);

  // Listens to clicked and not to toggled, which setChecked would emit too: an owner that answers
  // the callback with setAccepted would otherwise be called again.
  connect(box_, &QAbstractButton::clicked, this, [this](bool checked) {
    if (!enabled_) {
      box_->setChecked(!checked); // the owner's flag stands
      return;
    }
    if (onChanged_) onChanged_(checked);
  });
  // Does not look at enabled_, so the agreement can be read while the box is locked.
  connect(link_, &QPushButton::clicked, this, [open = std::move(onOpenAgreement)] {
    if (open) open();
  });
}

void AppAgreementConsentRow::setAccepted(bool accepted) {
  box_->setChecked(accepted);
}

void AppAgreementConsentRow::setErrorText(const QString& text) {
  const QString shown = text::trimmed(text);
  error_->setText(shown);
  error_->setVisible(!shown.isEmpty());
}

void AppAgreementConsentRow::setRowEnabled(bool enabled) {
  enabled_ = enabled;
  box_->setEnabled(enabled);
}

bool AppAgreementConsentRow::isAccepted() const {
  return box_->isChecked();
}

bool AppAgreementConsentRow::isErrorShown() const {
  // Asks for the label's own hidden flag. isVisible() would also be false while the page around it
  // is not shown.
  return !error_->isHidden();
}

} // namespace yorb::auth
