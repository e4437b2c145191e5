#include "auth/ui/LoginLinks.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace yorb::auth {

LoginLinks::LoginLinks(QWidget* phone, QWidget* registration, QWidget* reset, QWidget* parent)
    : QWidget(parent), reset_(reset) {
  setObjectName(QStringLiteral("loginLinks"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* first = new QHBoxLayout;
  first->addStretch(1);
  first->addWidget(phone);
  first->addStretch(1);
  middle_ = new QHBoxLayout;
  middle_->addWidget(registration);
  middle_->addStretch(1);
  last_ = new QHBoxLayout;
  last_->addStretch(1);
  for (QHBoxLayout* row : {first, middle_, last_}) {
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
  }
  reset_->setParent(this);
  middle_->addWidget(reset_);
}

void LoginLinks::arrange(bool shared) {
  if (shared == shared_) return;
  shared_ = shared;
  (shared ? last_ : middle_)->removeWidget(reset_);
  (shared ? middle_ : last_)->addWidget(reset_);
}

void LoginLinks::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(event->size().width() >= kLoginLinksSharedMinWidth);
}

} // namespace yorb::auth
