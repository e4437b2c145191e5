/*
 * Turns formula source into a cached layout and paints it. On a miss, layout() typesets the source
 * and stores the formula or the error as the most recent entry, dropping the oldest one beyond
 * capacity. The hash and the order list hold the same keys and must change together, since each
 * hash entry keeps an iterator into the list.
 */
#include "richtext/TexRenderer.h"

#include "richtext/TexFonts.h"
#include "richtext/TexTypesetter.h"

#include <QGlyphRun>
#include <QPainter>

#include <cmath>

namespace yorb::richtext {

void TexFormula::paint(QPainter& painter, QPointF topLeft) const {
  TexFonts& fonts = TexFonts::shared();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Marks are placed relative to the baseline, which lies box_.height below the top edge.
  painter.translate(topLeft + QPointF(0, box_.height));
  for (const TexItem& item : box_.items) {
    const QColor color = item.color.isValid() ? item.color : color_;
    switch (item.kind) {
    case TexItem::Kind::rule:
      painter.fillRect(QRectF(item.at, item.extent), color);
      break;
    case TexItem::Kind::glyph: {
      QGlyphRun run;
      run.setRawFont(fonts.raw(item.font, item.size));
      run.setGlyphIndexes({item.glyph});
      run.setPositions({QPointF(0, 0)});
      painter.setPen(color);
      if (item.scaleX == 1 && item.scaleY == 1) {
        painter.drawGlyphRun(item.at, run);
        break;
      }
      painter.save();
      // Moving to the glyph's origin first keeps the stretch from shifting its position.
      painter.translate(item.at);
      painter.scale(item.scaleX, item.scaleY);
      painter.drawGlyphRun(QPointF(0, 0), run);
      painter.restore();
      break;
    }
    case TexItem::Kind::text: {
      QFont font = textFont_;
      // Small sizes could round to 0, which is no valid pixel size.
      font.setPixelSize(std::max(1, int(std::lround(item.size))));
      painter.setFont(font);
      painter.setPen(color);
      painter.drawText(item.at, item.text);
      break;
    }
    }
  }
  painter.restore();
}

TexRenderer& TexRenderer::shared() {
  static TexRenderer renderer;
  return renderer;
}

TexLayout TexRenderer::layout(const QString& tex, TexMathStyle style,
                              const ChatMarkdownTextStyle& textStyle) {
  const qreal size = textStyle.sizeOr(16);
  const QColor color = textStyle.color.value_or(QColor(Qt::black));
  Key key{tex, style, qint64(std::llround(size * 64)), color.rgba()};
  if (auto it = cache_.find(key); it != cache_.end()) {
    // Splicing moves the node itself, so the iterator in the hash stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return it->first;
  }
  ++typesetCount_;
  TexLayout result;
  if (size > 0 && size < 512) {
    const QFont textFont = textStyle.font();
    TexTypesetResult typeset = typesetTex(tex, style == TexMathStyle::display, size, textFont);
    if (typeset.box)
      result.formula = std::make_shared<const TexFormula>(std::move(*typeset.box), color, textFont);
    else
      result.error = typeset.error;
  } else {
    result.error = QStringLiteral("unusable size");
  }
  // The list copies the key before the next line moves it away.
  order_.push_front(key);
  cache_.insert(std::move(key), {result, order_.begin()});
  if (cache_.size() > kCacheCapacity) {
    // The hash entry goes first, while the list still holds its key.
    cache_.remove(order_.back());
    order_.pop_back();
  }
  return result;
}

void TexRenderer::clearCache() {
  cache_.clear();
  order_.clear();
}

} // namespace yorb::richtext
