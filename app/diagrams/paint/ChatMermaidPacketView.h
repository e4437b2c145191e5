#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidPacket.h"

#include <QList>
#include <QRectF>

#include <array>
#include <memory>
#include <optional>

namespace yorb::diagrams {

// The fields of a packet in rows of `bitsPerRow` bits across the whole canvas width: each row
// segment of a field is a tinted box with the name in it and its first bit number above it, the
// field's last segment also its last bit number.
class ChatMermaidPacketPainter {
public:
  static constexpr double rowPitch = 42.0;
  static constexpr double numberBand = 12.0;
  static constexpr double boxHeight = 30.0;
  static constexpr qint64 maxRows = 1000;

  // One row segment of a field, as painted.
  struct Segment {
    int field = 0; // index in the model's fields
    qint64 row = 0;
    qint64 first = 0;
    qint64 last = 0;
    QRectF box;
    bool showsLast = false; // the field's last bit number at its right
  };

  ChatMermaidPacketPainter(std::shared_ptr<const ChatMermaidPacketDiagram> diagram,
                           DiagramTextStyle textStyle)
      : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {}

  static quint32 fieldColor(int order);
  // The rows shown: ⌈(largest end bit + 1) / bitsPerRow⌉, kept to 1..1000.
  static qint64 rowCount(const ChatMermaidPacketDiagram& diagram);

  // The segments of every field meeting rows firstRow..lastRow (all rows shown when unset), for
  // a canvas `width` wide. A field's walk starts at the row of its first bit and ends at the last
  // row shown, so no bit number makes it long; nothing overflows.
  QList<Segment> segments(double width, qint64 firstRow = 0, qint64 lastRow = maxRows - 1) const;

  void paint(QPainter* painter, QSizeF size, const QRectF& exposed = {}) const;
  // The text in `box`, on one line cut with "…", clipped to the box.
  static void drawTextInBox(QPainter* painter, const QString& text, const QRectF& box,
                            const DiagramTextStyle& style, quint32 color, bool centred = false,
                            bool endAligned = false);
  bool shouldRepaint(const ChatMermaidPacketPainter& old) const {
    return diagram_ != old.diagram_ || !(textStyle_ == old.textStyle_);
  }

private:
  std::shared_ptr<const ChatMermaidPacketDiagram> diagram_;
  DiagramTextStyle textStyle_;
};

// A packet diagram on its panel (inset 12, radius 16): the title, then the rows across the
// panel's inner width.
class ChatMermaidPacketView final : public DiagramScene {
public:
  static constexpr double inset = 12.0;
  static constexpr double naturalCanvasWidth = 360.0;

  ChatMermaidPacketView(std::shared_ptr<const ChatMermaidPacketDiagram> diagram,
                        DiagramTextStyle textStyle, std::optional<double> width = std::nullopt);

  QSizeF size() const override { return panel_.size(); }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;

  QRectF panel() const { return panel_; }
  QRectF canvas() const { return canvas_; }
  ChatMermaidPacketPainter painter(const DiagramPaintContext& context) const;

private:
  std::shared_ptr<const ChatMermaidPacketDiagram> diagram_;
  DiagramTextStyle textStyle_;
  QRectF panel_;
  std::optional<DiagramTextLayout> title_;
  QPointF titleAt_;
  QRectF canvas_;
};

} // namespace yorb::diagrams
