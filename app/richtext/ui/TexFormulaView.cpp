/*
 * Shows a laid-out formula in a widget of whole-pixel size. The constructors work out the size and
 * the offset top_, and painting only applies that offset. One constructor centres the formula by
 * itself; the other adds blank space so that its baseline meets that of the surrounding text.
 */
#include "richtext/ui/TexFormulaView.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace yorb::richtext {

TexFormulaView::TexFormulaView(std::shared_ptr<const TexFormula> formula, QWidget* parent)
    : QWidget(parent), formula_(std::move(formula)) {
  const QSizeF size = formula_->size();
  size_ = QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
  // Splits the height gained by rounding up evenly above and below.
  top_ = (size_.height() - size.height()) / 2;
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TexFormulaView::TexFormulaView(std::shared_ptr<const TexFormula> formula, qreal xHeight,
                               QWidget* parent)
    : QWidget(parent), formula_(std::move(formula)) {
  // The flow stands an element of height h with (h + x/2) / 2 above the baseline, so the part
  // above the formula's baseline must exceed the part below it by half the x-height.
  const qreal ascent = formula_->ascent();
  const qreal descent = formula_->descent();
  // With ascent 10, descent 3 and x-height 5 the excess is 4.5, added below. The height 17.5
  // becomes 18 and top 0.25, so the baseline lies at 10.25, which equals (18 + 2.5) / 2.
  const qreal excess = ascent - descent - xHeight / 2;
  qreal top = excess < 0 ? -excess : 0;
  qreal bottom = excess > 0 ? excess : 0;
  const qreal height = top + ascent + descent + bottom;
  const qreal slack = std::ceil(height) - height;
  top += slack / 2;
  top_ = top;
  size_ = QSize(int(std::ceil(formula_->width())), int(std::ceil(height)));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TexFormulaView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  formula_->paint(p, QPointF(0, top_));
}

QWidget* makeInlineFormula(const QString& tex, const ChatMarkdownTextStyle& style) {
  const TexLayout layout = TexRenderer::shared().layout(tex, TexMathStyle::text, style);
  if (!layout) return nullptr;
  const qreal xHeight = QFontMetricsF(style.charFormat().font()).xHeight();
  return new TexFormulaView(layout.formula, xHeight);
}

} // namespace yorb::richtext
