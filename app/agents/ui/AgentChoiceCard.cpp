/*
 * Paints the card's box and lays a transparent button over it that takes the clicks and draws the
 * hover and press tint. The button sits outside the row layout, so resizeEvent() keeps it at the
 * card's size. Content is added to the row first, then finish() puts the button on top.
 */
#include "agents/ui/AgentChoiceCard.h"

#include "core/i18n/Translations.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace yorb::agents {

namespace {

class PressArea : public QAbstractButton {
public:
  explicit PressArea(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    // Draws nothing at rest or when disabled, so the card below shows unchanged.
    if (!isEnabled() || (!isDown() && !underMouse())) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(core::themeOf(this).colors.primary, isDown() ? 0.10 : 0.05));
    // One pixel in from the edge, with a radius one less than the card's 14, so the tint follows
    // the rounded border.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
  }
  // The tint depends on underMouse(), so entering and leaving each have to ask for a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
};

} // namespace

AgentChoiceCard::AgentChoiceCard(const QString& name, bool highlighted, QWidget* parent)
    : QFrame(parent), highlighted_(highlighted) {
  setObjectName(name);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(16, 14, 12, 14);
  row_->setSpacing(14);
  press_ = new PressArea(this);
  press_->setObjectName(name + QStringLiteral("-press"));
  connect(press_, &QAbstractButton::clicked, this, &AgentChoiceCard::clicked);
}

// Covers only the children present at the call, nested ones included. The accessible name is
// copied here too, so it must be set on the card beforehand.
void AgentChoiceCard::finish() {
  for (QWidget* child : findChildren<QWidget*>())
    if (child != press_) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  press_->setAccessibleName(accessibleName());
  // Widgets created after the press area are stacked above it; without this they would cover its
  // tint.
  press_->raise();
}

void AgentChoiceCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.setOpacity(isEnabled() ? 1.0 : 0.6);
  p.setPen(QPen(highlighted_ ? t.colors.primary : t.colors.outlineVariant, highlighted_ ? 1.5 : 1));
  p.setBrush(QColor(t.colors.surface));
  // The inset is half of the wider 1.5 pen, so the stroke stays inside the widget: on the left it
  // runs from 0 to 1.5 instead of being cut off at the edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
}

void AgentChoiceCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  press_->setGeometry(rect());
}

// The box is painted at 0.6 opacity while disabled, so a change of that state needs a repaint.
void AgentChoiceCard::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) update();
}

QLabel* recommendedBadge(const QString& name, QWidget* parent) {
  const theme::Theme& t = core::themeOf(parent);
  auto* badge = new core::ThemedLabel(
      i18n::tr(u"ai_agent_create_recommended"),
      [](const theme::Theme& th) {
        theme::TextStyle s = th.text.labelSmall.withColor(th.colors.onPrimary);
        s.weight = 600;
        return s;
      },
      parent);
  badge->setObjectName(name);
  badge->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:8px;padding:1px 8px;")
                           .arg(t.colors.primary.name(), t.colors.onPrimary.name()));
  return badge;
}

} // namespace yorb::agents
