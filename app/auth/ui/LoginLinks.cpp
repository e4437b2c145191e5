/*
 * Lays three given link widgets out on two or three lines, depending on the width. Only the reset
 * link changes lines: resizeEvent() passes the width test to arrange(), which carries the link
 * between the shared line and the last one. An event filter on the registration widget calls
 * balance(), which sets the stretches again when that widget is shown or hidden.
 */
#include "auth/ui/LoginLinks.h"

#include <QEvent>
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
  // Stretch after the reset link, used while it is alone on the shared line (see balance()).
  middle_->addStretch(0);
  last_ = new QHBoxLayout;
  last_->addStretch(1);
  for (QHBoxLayout* row : {first, middle_, last_}) {
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
  }
  reset_->setParent(this);
  middle_->insertWidget(2, reset_);
  registration_ = registration;
  registration_->installEventFilter(this);
  balance();
}

bool LoginLinks::eventFilter(QObject* watched, QEvent* event) {
  if (watched == registration_ &&
      (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
    balance();
  return QWidget::eventFilter(watched, event);
}

// Without the registration link the reset link stands centred instead of alone at the right.
void LoginLinks::balance() {
  // isVisibleTo() tells whether the widget would show if this one did, so the answer also holds
  // before the window opens.
  const bool alone = !registration_->isVisibleTo(this);
  // The trailing stretch is the last item with or without the reset link in the row, so count() -
  // 1 finds it either way.
  middle_->setStretch(middle_->count() - 1, alone ? 1 : 0);
}

void LoginLinks::arrange(bool shared) {
  if (shared == shared_) return;
  shared_ = shared;
  (shared ? last_ : middle_)->removeWidget(reset_);
  if (shared)
    middle_->insertWidget(2, reset_);
  else
    last_->addWidget(reset_);
}

void LoginLinks::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(event->size().width() >= kLoginLinksSharedMinWidth);
}

} // namespace yorb::auth
