/*
 * Works out one of three looks from the agent and online flags and draws it in a widget fixed to
 * the size of that look. shows() makes the choice, and sizeHint(), markColor() and paintEvent()
 * all follow it, so size, colour and picture agree. A changed flag must therefore pass through
 * relayout() before the repaint, while a theme change only repaints.
 */
#include "chat/ui/PresenceBadge.h"

#include "core/theme/Theme.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>

namespace yorb::chat {

PresenceBadge::PresenceBadge(bool isAgent, bool online, int iconSize, std::optional<QColor> color,
                             QWidget* parent)
    : QWidget(parent), agent_(isAgent), online_(online), iconSize_(qMax(1, iconSize)),
      color_(std::move(color)) {
  setObjectName(QStringLiteral("presenceBadge"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  relayout();
  // No size here depends on the theme, so a repaint is enough: markColor() reads the primary
  // colour afresh each time.
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

void PresenceBadge::setPresence(bool isAgent, bool online) {
  if (agent_ == isAgent && online_ == online) return;
  agent_ = isAgent;
  online_ = online;
  relayout();
  update();
}

PresenceBadge::Shows PresenceBadge::shows() const {
  if (agent_) return Shows::agentMark;
  return online_ ? Shows::dot : Shows::nothing;
}

QColor PresenceBadge::markColor() const {
  switch (shows()) {
  case Shows::nothing:
    return {};
  case Shows::dot:
    return QColor::fromRgba(kOnlineGreen);
  case Shows::agentMark:
    if (online_) return QColor::fromRgba(kOnlineGreen);
    return color_.value_or(core::themeOf(this).colors.primary);
  }
  return {};
}

// The gap is part of the width: an agent mark of 16 gives 22 by 16, the dot 14 by 8.
QSize PresenceBadge::sizeHint() const {
  switch (shows()) {
  case Shows::nothing:
    return {0, 0};
  case Shows::dot:
    return {kDotSize + kGap, kDotSize};
  case Shows::agentMark:
    return {iconSize_ + kGap, iconSize_};
  }
  return {0, 0};
}

void PresenceBadge::relayout() {
  setFixedSize(sizeHint());
  updateGeometry();
}

void PresenceBadge::paintEvent(QPaintEvent*) {
  const Shows what = shows();
  if (what == Shows::nothing) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = markColor();
  if (what == Shows::dot) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, (height() - kDotSize) / 2.0, kDotSize, kDotSize));
    return;
  }
  core::paintIcon(p, QRectF(0, 0, iconSize_, iconSize_), theme::AppIcon::smartToy, iconSize_,
                  color);
}

} // namespace yorb::chat
