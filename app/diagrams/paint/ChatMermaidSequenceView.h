#pragma once

#include "diagrams/paint/ChatMermaidSequenceLayout.h"
#include "diagrams/paint/DiagramScene.h"

#include <QPolygonF>

#include <memory>
#include <optional>

namespace yorb::diagrams {

// The colours of a sequence diagram, from the block's background (light or dark) and the colour
// of its text style (opaque white when unset).
struct ChatMermaidSequenceColors {
  static constexpr quint32 noteFill = 0xEBFDE68A;
  static constexpr quint32 noteBorder = 0xFFCA8A04;
  static constexpr quint32 noteText = 0xFF3F2A00;

  quint32 ink = 0;         // text colour at 0.88
  quint32 panel = 0;       // participant boxes
  quint32 pillFill = 0;    // the panel at 0.94: white at 0.94 in both themes
  quint32 pillBorder = 0;  // text colour at 0.22
  quint32 lifeline = 0;    // ink at 0.38
  quint32 dividerLine = 0; // ink at 0.28

  // White at max(0.06, 0.18 − 0.03 depth).
  quint32 frameFill(int depth) const;
  // Ink at max(0.16, 0.32 − 0.04 depth).
  quint32 frameBorder(int depth) const;

  static ChatMermaidSequenceColors of(std::optional<quint32> textColor, quint32 backgroundColor);
};

// The polyline a message is drawn along: the straight segment between two participants, or the
// loop out to the right and back of a self-message.
QPolygonF sequenceMessagePath(const ChatMermaidSequenceRow& row);
// The filled head at the end of the last segment (tip, then the two base corners, 8 back and 4.5
// to either side); none when that segment has no length.
std::optional<QPolygonF> sequenceArrowHead(const QPolygonF& path);

// Paints a laid-out sequence diagram in this order: group frames (outermost first), participant
// boxes, lifelines, then the message and note rows. Only what meets `exposed` is drawn (a null
// rectangle means everything).
class ChatMermaidSequencePainter {
public:
  ChatMermaidSequencePainter(std::shared_ptr<const ChatMermaidSequenceLayout> layout,
                             DiagramTextStyle textStyle, ChatMermaidSequenceStyles styles,
                             quint32 backgroundColor);

  void paint(QPainter* painter, const QRectF& exposed = {}) const;
  // Another layout object (identity), another value of any of the five text styles, or another
  // background.
  bool shouldRepaint(const ChatMermaidSequencePainter& old) const;
  const ChatMermaidSequenceColors& colors() const { return colors_; }

private:
  void paintPill(QPainter* painter, const QRectF& pill, const DiagramTextLayout& text) const;
  void paintFrame(QPainter* painter, const ChatMermaidSequenceGroupFrame& frame) const;
  void paintMessage(QPainter* painter, const ChatMermaidSequenceRow& row) const;
  void paintNote(QPainter* painter, const ChatMermaidSequenceNoteRow& note) const;

  std::shared_ptr<const ChatMermaidSequenceLayout> layout_;
  DiagramTextStyle textStyle_;
  ChatMermaidSequenceStyles styles_;
  quint32 backgroundColor_;
  ChatMermaidSequenceColors colors_;
};

// A sequence diagram, laid out once from its model, text style and text direction. Shown in the
// zoom canvas: the viewport is the canvas height kept to 1..420, the scale 0.75..2.4.
class ChatMermaidSequenceView final : public DiagramScene {
public:
  static constexpr double maxViewportHeight = 420.0;
  static constexpr double minScale = 0.75;
  static constexpr double maxScale = 2.4;
  static constexpr QMarginsF padding() { return {24, 20, 24, 20}; }

  ChatMermaidSequenceView(std::shared_ptr<const ChatMermaidSequenceDiagram> diagram,
                          const DiagramTextStyle& textStyle, Qt::LayoutDirection direction);

  QSizeF size() const override { return layout_->size; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  std::optional<DiagramZoomSpec> zoomSpec() const override;
  QString accessibleDescription() const override { return description_; }

  const ChatMermaidSequenceLayout& layout() const { return *layout_; }
  const ChatMermaidSequenceStyles& styles() const { return styles_; }
  // The painter of a paint in these colours.
  ChatMermaidSequencePainter painter(const DiagramPaintContext& context) const;

private:
  std::shared_ptr<const ChatMermaidSequenceDiagram> diagram_;
  DiagramTextStyle textStyle_;
  ChatMermaidSequenceStyles styles_;
  std::shared_ptr<const ChatMermaidSequenceLayout> layout_;
  QString description_;
};

} // namespace yorb::diagrams
