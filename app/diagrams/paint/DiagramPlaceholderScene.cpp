/*
 * Paints a fixed-size dashed panel with the view name of a diagram kind centred in it. The kind
 * also decides whether a zoom spec is offered, through the same diagramKindZooms test the rest of
 * the module can use.
 */
#include "diagrams/paint/DiagramPlaceholderScene.h"

#include "diagrams/paint/DiagramPaintPrimitives.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/MermaidColors.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace yorb::diagrams {

DiagramPlaceholderScene::DiagramPlaceholderScene(ChatMermaidDiagramKind kind,
                                                 DiagramTextStyle textStyle,
                                                 Qt::LayoutDirection direction)
    : kind_(kind), textStyle_(std::move(textStyle)), direction_(direction) {}

QString DiagramPlaceholderScene::title() const {
  return diagramKindViewName(kind_);
}

std::optional<DiagramZoomSpec> DiagramPlaceholderScene::zoomSpec() const {
  if (!diagramKindZooms(kind_)) return std::nullopt;
  return DiagramZoomSpec{height, 0.8, 2.2};
}

void DiagramPlaceholderScene::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  // Inset by half the pen width, so the 1-wide outline runs from 0 to 360 across instead of
  // spilling over the scene's edge.
  const QRectF box(0.5, 0.5, width - 1, height - 1);
  const quint32 ink = mermaidTextColor(context.textColor);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setBrush(QColor::fromRgba(mermaidSurfaceColor(context.backgroundColor)));
  QPen pen(QColor::fromRgba(mermaidWithAlpha(ink, 0.3)), 1.0);
  pen.setStyle(Qt::DashLine);
  painter->setPen(pen);
  painter->drawPath(pillPath(box, 12));
  // Restored before the text, so the dashed pen and the fill do not carry over to it.
  painter->restore();

  DiagramTextOptions options;
  // Leaves 16 on each side, matching the x of 16 where the text is painted below.
  options.maxWidth = width - 32;
  options.maxLines = 2;
  options.ellipsis = QStringLiteral("…");
  options.align = DiagramTextAlign::center;
  options.direction = direction_;
  const DiagramTextStyle style =
      textStyle_.withFontSize(mermaidBaseFontSize(textStyle_)).withWeight(600);
  const DiagramTextLayout text = DiagramText::layout(title(), style, options);
  // Centred by the measured height: a text 40 high starts at (160 - 40) / 2 = 60.
  text.paint(painter, QPointF(16, (height - text.height()) / 2), ink, width - 32);
}

} // namespace yorb::diagrams
