/*
 * Builds a full-width button out of child widgets and paints only the tint behind them. The
 * constructor lays out the leading widget, the texts and the check mark, then makes them all
 * transparent for the mouse, so hover and clicks reach the button itself. The mark's own hidden
 * flag is the only record of whether the row is marked.
 */
#include "core/ui/SheetChoiceRow.h"

#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace yorb::core {

SheetChoiceRow::SheetChoiceRow(QWidget* leading, const QString& title, const QString& subtitle,
                               bool marked, QWidget* parent)
    : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  // The button's text is not painted here, since the labels show it; it still gives the button its
  // accessible name.
  setText(title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, subtitle.isEmpty() ? 12 : 10, 20, subtitle.isEmpty() ? 12 : 10);
  row->setSpacing(16);
  if (leading) {
    leading->setParent(this);
    row->addWidget(leading);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // One line each: a long name ends in an ellipsis rather than pushing the check mark out.
  texts->addWidget(new ElidedLabel(
      title, [](const theme::Theme& t) { return t.text.bodyLarge; }, this));
  if (!subtitle.isEmpty())
    texts->addWidget(new ElidedLabel(
        subtitle,
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
        this));
  row->addLayout(texts, 1);
  mark_ = new IconView(theme::AppIcon::check, 22, this);
  mark_->setObjectName(QStringLiteral("choiceCheck"));
  mark_->setColor(themeOf(this).colors.primary);
  mark_->setVisible(marked);
  row->addWidget(mark_);
  // This must come after the last child is created. The search is recursive, so widgets inside the
  // leading one are covered too.
  for (QWidget* child : findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A label inside a button would read the button-text colour, which the application's sheet
    // sets to the highlight: every option would then look chosen.
    child->setForegroundRole(QPalette::WindowText);
  }
}

void SheetChoiceRow::setMarked(bool marked) {
  mark_->setVisible(marked);
}

bool SheetChoiceRow::isMarked() const {
  // isVisible would be false for a marked row whose window is not shown yet; isHidden asks only
  // about the mark itself.
  return !mark_->isHidden();
}

QSize SheetChoiceRow::sizeHint() const {
  return layout()->sizeHint();
}

void SheetChoiceRow::paintEvent(QPaintEvent*) {
  // A disabled row gets no tint, even under the pointer. Keyboard focus tints like hover, and a
  // press doubles the strength.
  if (!isEnabled() || (!hovered_ && !isDown() && !hasFocus())) return;
  QPainter p(this);
  p.fillRect(rect(), theme::withOpacity(themeOf(this).colors.primary, isDown() ? 0.12 : 0.06));
}

void SheetChoiceRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void SheetChoiceRow::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

} // namespace yorb::core
