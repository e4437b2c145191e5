#pragma once

// RingPainter: what a usage ring draws. A track circle and the arc of a percentage from the top,
// clockwise, with round caps; with a secondary value and both its colours, a thinner inner ring
// in the same way. Immutable: a new painter is made for new values.

#include <QColor>
#include <QSizeF>

#include <optional>

class QPainter;

namespace yorb::chat {

class RingPainter {
public:
  struct Secondary {
    qreal value = 0;
    QColor color;
    QColor trackColor;
  };

  RingPainter(qreal value, QColor color, QColor trackColor, qreal strokeWidth,
              std::optional<qreal> secondaryValue = std::nullopt,
              std::optional<QColor> secondaryColor = std::nullopt,
              std::optional<QColor> secondaryTrackColor = std::nullopt);

  qreal value() const { return value_; }
  QColor color() const { return color_; }
  QColor trackColor() const { return track_; }
  qreal strokeWidth() const { return stroke_; }
  std::optional<qreal> secondaryValue() const { return secondaryValue_; }
  // The inner ring, when its value and both its colours are given.
  std::optional<Secondary> secondary() const;

  // Into the box from (0, 0) to `size`. The strokes are always 2.5 and 2.0: the stroke width is
  // kept only to be handed on.
  void paint(QPainter& painter, QSizeF size) const;
  // True when anything drawn differs from `previous` (the stroke width is not drawn).
  bool shouldRepaint(const RingPainter& previous) const;

private:
  qreal value_;
  QColor color_;
  QColor track_;
  qreal stroke_;
  std::optional<qreal> secondaryValue_;
  std::optional<QColor> secondaryColor_;
  std::optional<QColor> secondaryTrack_;
};

} // namespace yorb::chat
