#include "core/ui/PageAppBar.h"

#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QPainter>

namespace yorb::core {

PageAppBar::PageAppBar(const QString& title, bool showBack, QWidget* parent) : QWidget(parent) {
  const theme::Theme& t = themeOf(this);
  setFixedHeight(t.metrics.toolbarHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(0);
  back_ = new IconButton(theme::AppIcon::arrowBack, i18n::tr(u"common_back"), this);
  back_->setVisible(showBack);
  connect(back_, &IconButton::clicked, this, [] {
    if (Router* router = Router::root()) router->pop();
  });
  // The title stays centred: the right keeps the room the back button takes on the left.
  balance_ = new QWidget(this);
  balance_->setFixedSize(back_->sizeHint());
  title_ = new ElidedLabel(
      title, [](const theme::Theme& th) { return th.text.titleLarge; }, this);
  title_->setAlignment(Qt::AlignCenter);
  row->addWidget(back_);
  row->addWidget(title_, 1);
  row->addWidget(balance_);
}

void PageAppBar::setTrailing(QWidget* widget) {
  if (!widget) return;
  auto* row = static_cast<QHBoxLayout*>(layout());
  balance_->hide();
  row->removeWidget(balance_);
  widget->setParent(this);
  row->addWidget(widget);
  // The title keeps the middle: the back button's side takes as much room as the action.
  row->insertSpacing(1, qMax(0, widget->sizeHint().width() - back_->sizeHint().width()));
}

void PageAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const theme::Theme& t = themeOf(this);
  p.fillRect(rect(), t.palette.surface);
  p.fillRect(QRectF(0, height() - t.metrics.dividerThickness, width(), t.metrics.dividerThickness),
             t.palette.divider);
}

} // namespace yorb::core
