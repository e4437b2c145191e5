/*
 * Draws one line of text, cut with an ellipsis to the width it has. Font and colour come from a
 * picker that runs again at each theme change, or from a fixed style; the one set last holds. The
 * full text is kept and cut anew at each paint, so a resize needs no extra step.
 */
#include "core/ui/ElidedLabel.h"

#include "core/ui/ThemeScope.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace yorb::core {

ElidedLabel::ElidedLabel(const QString& text, StylePicker style, QWidget* parent)
    : QWidget(parent), picker_(std::move(style)), text_(text), font_(font()) {
  // The layout decides the width whatever the text's length, while the height stays at one line of
  // the font.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  restyle();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, &ElidedLabel::restyle);
}

void ElidedLabel::setStylePicker(StylePicker style) {
  picker_ = std::move(style);
  restyle();
}

void ElidedLabel::restyle() {
  if (!picker_) return;
  const theme::TextStyle style = picker_(themeOf(this));
  font_ = theme::fontFor(style);
  color_ = style.color;
  updateGeometry();
  update();
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void ElidedLabel::setStyle(const theme::TextStyle& style) {
  // Without a picker restyle() returns at once, so a theme change cannot overwrite this style.
  picker_ = {};
  font_ = theme::fontFor(style);
  color_ = style.color;
  updateGeometry();
  update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

QString ElidedLabel::shownText() const {
  return QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics fm(font_);
  return {fm.horizontalAdvance(text_), fm.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
  return {0, QFontMetrics(font_).height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font_);
  p.setPen(color_.isValid() ? color_ : themeOf(this).colors.onSurface);
  // Placed by the interface's direction, but run in the text's own: a Latin question keeps its
  // mark at its end in Arabic.
  const QString text = shownText();
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment_);
  p.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  // The alignment is already resolved for the interface's direction; the absolute flag stops a
  // right-to-left painter from mirroring it again.
  p.drawText(rect(), int(align | Qt::AlignAbsolute), text);
}

} // namespace yorb::core
