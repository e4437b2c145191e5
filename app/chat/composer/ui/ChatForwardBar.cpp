/*
 * Lays out the selected count above a row of three buttons and hands each click to the callback
 * given at construction. The count drives the bar: setting it rewrites the label, switches the two
 * forward buttons and restyles the text, and the constructor does this once with zero so the bar
 * starts complete. The label's colours are refreshed on each theme change, while the background is
 * read from the theme at paint time.
 */
#include "chat/composer/ui/ChatForwardBar.h"

#include "core/i18n/Translations.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/LabelTextColour.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::chat {

ChatForwardBar::ChatForwardBar(std::function<void()> onCancel, std::function<void()> onMerge,
                               std::function<void()> onSeparate, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("chat_forward_bar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 10);
  column->setSpacing(6);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("chat_forward_selected_count"));
  column->addWidget(count_);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  cancel_ = new QPushButton(i18n::tr(u"common_cancel"), this);
  cancel_->setObjectName(QStringLiteral("chat_forward_cancel_button"));
  cancel_->setProperty("variant", QStringLiteral("text"));
  merge_ = new QPushButton(i18n::tr(u"chat_forward_merge"), this);
  merge_->setObjectName(QStringLiteral("chat_forward_merge_button"));
  merge_->setProperty("variant", QStringLiteral("filled"));
  separate_ = new QPushButton(i18n::tr(u"chat_forward_separate"), this);
  separate_->setObjectName(QStringLiteral("chat_forward_separate_button"));
  separate_->setProperty("variant", QStringLiteral("filled"));
  for (QPushButton* b : {cancel_, merge_, separate_})
    b->setCursor(Qt::PointingHandCursor);
  row->addWidget(cancel_);
  row->addWidget(merge_, 1);
  row->addWidget(separate_, 1);
  column->addLayout(row);
  // The callback is tested first because calling an empty std::function throws. Passing this as
  // context ends the connection together with the bar.
  connect(cancel_, &QPushButton::clicked, this, [onCancel] {
    if (onCancel) onCancel();
  });
  connect(merge_, &QPushButton::clicked, this, [onMerge] {
    if (onMerge) onMerge();
  });
  connect(separate_, &QPushButton::clicked, this, [onSeparate] {
    if (onSeparate) onSeparate();
  });
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] { restyle(); });
  setCount(0);
}

void ChatForwardBar::setCount(qint64 count) {
  countValue_ = count;
  count_->setText(i18n::tr(u"chat_forward_selected_count", {{"count", QString::number(count)}}));
  // Forwarding needs at least one message: 0 disables both buttons, 1 enables them. Cancel is left
  // alone, so an empty selection can still be left.
  merge_->setEnabled(count >= 1);
  separate_->setEnabled(count >= 1);
  restyle();
}

// Computed from the base margin of 10 and not from the current one, so repeated calls do not add
// up: 34 gives 44, and a negative inset gives 10.
void ChatForwardBar::setBottomInset(int inset) {
  QMargins m = layout()->contentsMargins();
  m.setBottom(10 + std::max(0, inset));
  layout()->setContentsMargins(m);
}

void ChatForwardBar::restyle() {
  const theme::Theme& t = core::themeOf(this);
  count_->setFont(t.font(theme::TextStyle{}.withSize(12).withWeight(600)));
  core::setLabelTextColour(count_, theme::withOpacity(t.colors.onSurface, 0.85));
}

void ChatForwardBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const theme::Theme& t = core::themeOf(this);
  p.fillRect(rect(), t.colors.surface);
  // Drawn after the surface fill, which would otherwise cover this one pixel line along the top
  // edge.
  p.fillRect(QRect(0, 0, width(), 1), theme::withOpacity(t.colors.outline, 0.12));
}

} // namespace yorb::chat
