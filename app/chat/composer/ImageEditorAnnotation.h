#pragma once

// The image editor's drawn elements and the mapping they paint through. Every position, width and
// font size is in image pixels of the decoded image, so one list paints the on-screen preview
// (image scaled into the canvas) and the export (image at its own resolution).

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGui/qrgb.h>

#include <array>
#include <optional>
#include <variant>

namespace yorb::chat {

// In the order of the tool chips.
enum class ImageEditorTool { crop, pen, arrow, circle, rectangle, text };

// The four edges and the four corners of the crop rectangle.
enum class CropDragTarget { top, right, bottom, left, topLeft, topRight, bottomRight, bottomLeft };

struct StrokeAnnotation {
  QRgb colour = 0;
  QList<QPointF> points;
  qreal width = 0;
  bool operator==(const StrokeAnnotation&) const = default;
};

struct ArrowAnnotation {
  QRgb colour = 0;
  QPointF start;
  QPointF end;
  qreal width = 0;
  bool operator==(const ArrowAnnotation&) const = default;
};

struct CircleAnnotation {
  QRgb colour = 0;
  QRectF bounds;
  qreal width = 0;
  bool operator==(const CircleAnnotation&) const = default;
};

struct RectangleAnnotation {
  QRgb colour = 0;
  QRectF bounds;
  qreal width = 0;
  bool operator==(const RectangleAnnotation&) const = default;
};

struct TextAnnotation {
  QRgb colour = 0;
  QPointF position; // top-left corner of the text
  QString text;
  qreal fontSize = 0;
  bool operator==(const TextAnnotation&) const = default;
};

using ImageEditorAnnotation = std::variant<StrokeAnnotation, ArrowAnnotation, CircleAnnotation,
                                           RectangleAnnotation, TextAnnotation>;

// What an edit changed, pushed before it changed anything. Clear also keeps the annotations it
// removed, so that undoing it brings the drawing back instead of only cutting to a count.
struct ImageEditorUndoEntry {
  std::optional<QRectF> cropRect;
  int annotationCount = 0;
  std::optional<QList<ImageEditorAnnotation>> clearedAnnotations;
};

// Maps image-pixel points and rectangles linearly from one rectangle into another.
struct ImageEditorRectMapper {
  QRectF from;
  QRectF to;

  QPointF mapPoint(QPointF p) const {
    return {to.left() + (p.x() - from.left()) / from.width() * to.width(),
            to.top() + (p.y() - from.top()) / from.height() * to.height()};
  }
  QRectF mapRect(const QRectF& r) const {
    return QRectF(mapPoint(r.topLeft()), mapPoint(r.bottomRight()));
  }
  qreal scaleX() const { return to.width() / from.width(); }
  qreal scaleY() const { return to.height() / from.height(); }
  // Widths and font sizes scale by the mean of the two factors.
  qreal meanScale() const { return (scaleX() + scaleY()) / 2; }
};

// The eight swatches, in order; the first is the initial colour.
inline constexpr std::array<QRgb, 8> kImageEditorPalette = {
    0xFFFF3B30, 0xFFFF9500, 0xFFFFCC00, 0xFF34C759, 0xFF00C7BE, 0xFF007AFF, 0xFF5856D6, 0xFFFFFFFF};

} // namespace yorb::chat
