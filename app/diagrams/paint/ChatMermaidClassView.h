#pragma once

#include "diagrams/paint/ChatMermaidClassLayout.h"
#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>

#include <memory>

namespace yorb::diagrams {

// The relation layer of a class diagram: one straight line per relation from box outline to box
// outline (estimated sizes), with the marker of its type always at the end of the class written
// second.
class ChatMermaidClassPainter {
public:
  static constexpr double lineWidth = 1.6;
  static constexpr double dashOn = 6.0;
  static constexpr double dashPeriod = 10.0;
  static constexpr quint32 hollowFill = 0xFFFFFFFF; // also on dark backgrounds

  ChatMermaidClassPainter(std::shared_ptr<const ChatMermaidClassDiagram> diagram,
                          const ChatMermaidClassLayout* layout, quint32 lineColor)
      : diagram_(std::move(diagram)), layout_(layout), lineColor_(lineColor) {}

  void paint(QPainter* painter) const;

  // Where the ray from the centre `c` of a box (half sizes w and h) toward `t` leaves the box;
  // `c` itself when `t` is `c`.
  static QPointF borderPoint(QPointF c, double w, double h, QPointF t);
  static bool dashed(ChatMermaidClassRelationType type);
  static bool hollow(ChatMermaidClassRelationType type);
  // The marker outline of a segment ending at `e`; empty for a segment of no length.
  static QPainterPath markerPath(QPointF s, QPointF e, ChatMermaidClassRelationType type);

  struct Segment {
    QPointF start;
    QPointF end;
    ChatMermaidClassRelationType type;
  };
  // The endpoints of every relation whose two classes have boxes, in relation order.
  QList<Segment> segments() const;

private:
  std::shared_ptr<const ChatMermaidClassDiagram> diagram_;
  const ChatMermaidClassLayout* layout_;
  quint32 lineColor_;
};

// One class as drawn: its label over a divider and its member lines, at its computed width and
// its natural height.
struct ChatMermaidClassBox {
  static constexpr double borderWidth = 1.2;
  static constexpr double radius = 10.0;
  static constexpr double horizontalInset = 14.0;
  static constexpr double titleVerticalInset = 8.0;
  static constexpr double memberVerticalInset = 6.0;
  static constexpr double memberSpacing = 1.0; // above and below each member line
  static constexpr double dividerWidth = 1.0;

  QRectF box; // at the class's position, natural height
  DiagramTextLayout title;
  QList<DiagramTextLayout> members;
  double titleSectionHeight = 0; // with the divider when there are members

  static ChatMermaidClassBox build(const ChatMermaidClass& c, QPointF position, double width,
                                   const DiagramTextStyle& titleStyle,
                                   const DiagramTextStyle& memberStyle,
                                   Qt::LayoutDirection direction);
  // `backgroundColor` goes under the fill, so the relation lines stay under the box.
  void paint(QPainter* painter, quint32 backgroundColor, quint32 fillColor, quint32 lineColor,
             quint32 titleColor, quint32 textColor) const;
};

// A class diagram: classes on a grid of at most four columns over the relation layer. Shown in
// the zoom canvas: the viewport is the content height kept to 420, the scale 0.6..2.5.
class ChatMermaidClassView final : public DiagramScene {
public:
  static constexpr double minScale = 0.6;
  static constexpr double maxScale = 2.5;

  ChatMermaidClassView(std::shared_ptr<const ChatMermaidClassDiagram> diagram,
                       const DiagramTextStyle& textStyle, Qt::LayoutDirection direction);

  QSizeF size() const override { return layout_.contentSize; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  std::optional<DiagramZoomSpec> zoomSpec() const override;

  const ChatMermaidClassLayout& layout() const { return layout_; }
  const QList<ChatMermaidClassBox>& boxes() const { return boxes_; }
  ChatMermaidClassPainter relationPainter(quint32 lineColor) const {
    return {diagram_, &layout_, lineColor};
  }

  // Size base − 1, weight 700.
  static DiagramTextStyle titleStyle(const DiagramTextStyle& textStyle);
  // Size base − 2, line height 1.3.
  static DiagramTextStyle memberStyle(const DiagramTextStyle& textStyle);

private:
  std::shared_ptr<const ChatMermaidClassDiagram> diagram_;
  ChatMermaidClassLayout layout_;
  QList<ChatMermaidClassBox> boxes_;
};

} // namespace yorb::diagrams
