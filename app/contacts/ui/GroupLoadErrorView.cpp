/*
 * Stacks a faded icon, a wrapped message and a retry button in one column. The message starts
 * empty and is filled through setText, while the retry action is fixed at construction.
 */
#include "contacts/ui/GroupLoadErrorView.h"

#include "contacts/ui/ContactLabels.h"
#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::contacts {

GroupLoadErrorView::GroupLoadErrorView(std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("groupLoadError"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(14);
  // The stretches of 1 here and 2 at the end place the group above the middle: of 300 spare
  // pixels, 100 go above it and 200 below.
  column->addStretch(1);
  auto* icon = new core::IconView(theme::AppIcon::errorOutline, 44);
  icon->setColor(fadedColor(core::themeOf(this).palette.text, 0.4));
  column->addWidget(icon, 0, Qt::AlignHCenter);
  label_ = contactLabel(QString(), 15, 400, 0.75);
  label_->setObjectName(QStringLiteral("groupLoadErrorText"));
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  // Across the view's width: a wrapped text laid out at its own narrow hint would be cut.
  column->addWidget(label_);
  retry_ = new QPushButton(i18n::tr(u"common_retry"));
  retry_->setObjectName(QStringLiteral("groupLoadErrorRetry"));
  retry_->setProperty("variant", QStringLiteral("filled"));
  retry_->setMinimumSize(140, 40);
  retry_->setCursor(Qt::PointingHandCursor);
  // The lambda takes over the callback and keeps it as long as the connection lives. An empty
  // std::function would throw when called, so a view built without an action ignores the click.
  connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] {
    if (retry) retry();
  });
  column->addWidget(retry_, 0, Qt::AlignHCenter);
  column->addStretch(2);
}

void GroupLoadErrorView::setText(const QString& text) {
  label_->setText(text);
}

QString GroupLoadErrorView::text() const {
  return label_->text();
}

} // namespace yorb::contacts
