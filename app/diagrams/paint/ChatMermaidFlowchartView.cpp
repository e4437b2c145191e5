/*
 * Turns a flowchart model into parts that are ready to paint, and draws them as often as asked.
 * The constructor does the costly work: it computes the layout, then takes node boxes, edge label
 * places and title boxes from it and lays out the texts to fit. Nothing changes these parts
 * afterwards, so painting only reads them. Colours are the exception: they are derived from the
 * context on each paint, and a change of theme needs no new layout.
 */
#include "diagrams/paint/ChatMermaidFlowchartView.h"

#include "diagrams/paint/ChatMermaidFlowPainters.h"
#include "diagrams/paint/MermaidColors.h"

#include <QPainter>

#include <algorithm>

namespace yorb::diagrams {

namespace {

// A null exposed rectangle stands for no restriction, so everything is drawn.
bool meets(const QRectF& exposed, const QRectF& box) {
  return exposed.isNull() || exposed.intersects(box);
}

// Strokes reach half their width outside a box.
QRectF inked(const QRectF& box) {
  return box.adjusted(-1, -1, 1, 1);
}

} // namespace

// The line colour must be set first, as the chip border and subgraph stroke are faded versions of
// it. Without a context text colour, text falls back to the ink colour.
ChatMermaidFlowColors ChatMermaidFlowColors::of(const DiagramPaintContext& context) {
  ChatMermaidFlowColors c;
  c.line = mermaidGraphTextColor(context.textColor);
  c.text = context.textColor.value_or(mermaidInkColor);
  c.nodeFill = mermaidNodeFillColor(context.backgroundColor);
  c.chipBackground = mermaidLabelBackgroundColor(context.backgroundColor);
  c.chipBorder = mermaidWithAlpha(c.line, 0.32);
  c.subgraphFill = mermaidSubgraphFillColor(context.backgroundColor);
  c.subgraphStroke = mermaidWithAlpha(c.line, 0.28);
  return c;
}

// With a base size of 14, edge labels get 13, node labels 12 and subgraph titles 11, since titles
// are one below the node labels.
DiagramTextStyle ChatMermaidFlowchartView::edgeLabelStyle(const DiagramTextStyle& textStyle) {
  return textStyle.withFontSize(mermaidBaseFontSize(textStyle) - 1).withWeight(600);
}

DiagramTextStyle ChatMermaidFlowchartView::nodeLabelStyle(const DiagramTextStyle& textStyle) {
  // The ambient style: the application's font (no families of its own), not the message's.
  DiagramTextStyle s;
  s.color = textStyle.color;
  s.fontSize = mermaidBaseFontSize(textStyle) - 2;
  s.weight = 600;
  s.lineHeight = 1.2;
  return s;
}

ChatMermaidFlowchartView::ChatMermaidFlowchartView(
    std::shared_ptr<const ChatMermaidFlowchart> diagram, const DiagramTextStyle& textStyle,
    Qt::LayoutDirection direction)
    : diagram_(std::move(diagram)), direction_(direction) {
  // The same two styles go into the layout and into the texts built below. If they differed,
  // labels would no longer fit the boxes measured for them.
  const DiagramTextStyle edgeStyle = edgeLabelStyle(textStyle);
  const DiagramTextStyle nodeStyle = nodeLabelStyle(textStyle);
  layout_ = std::make_shared<const ChatMermaidFlowLayout>(ChatMermaidFlowLayout::compute(
      ChatMermaidFlowLayoutConfig{}, *diagram_, edgeStyle, direction, nodeStyle));

  for (const ChatMermaidFlowNode& n : diagram_->nodes) {
    // A node without a box is skipped, so positions in nodes_ need not match those in the model.
    const auto box = layout_->nodeBoxes().box(n.id);
    if (!box) continue;
    ChatMermaidFlowNodeView node;
    node.box = *box;
    node.shape = n.shape;
    node.fillColor = n.fillColor;
    node.strokeColor = n.strokeColor;
    node.textColor = n.textColor;
    const QSizeF pad = flowNodePadding(n.shape);
    node.labelBox = box->adjusted(pad.width(), pad.height(), -pad.width(), -pad.height());
    DiagramTextOptions options;
    // Padding larger than the box would make the width negative; it is kept at 0 then.
    options.maxWidth = std::max(0.0, node.labelBox.width());
    options.align = DiagramTextAlign::center;
    options.direction = direction;
    node.label = DiagramText::layout(n.label, nodeStyle, options);
    nodes_.push_back(std::move(node));
  }

  for (const ChatMermaidEdgeRoute& route : layout_->edgeRoutes()) {
    // Only edges with a text and a label area of positive width and height get a chip.
    if (!route.edge.label || route.edge.label->isEmpty() || route.labelSize.isEmpty()) continue;
    Chip c;
    c.chip.text = *route.edge.label;
    c.chip.style = edgeStyle;
    c.chip.horizontalPadding = 4;
    // Equal minimum and maximum pin the chip to the routed width, so its text wraps within the
    // space the routing kept free.
    c.chip.minWidth = route.labelSize.width();
    c.chip.maxWidth = route.labelSize.width();
    const QSizeF own = c.chip.size(direction);
    // The corner comes from the routed size, the extent from the chip itself: a chip of another
    // height than routed keeps its top edge and differs at the bottom.
    c.box = QRectF(route.labelCenter.x() - route.labelSize.width() / 2,
                   route.labelCenter.y() - route.labelSize.height() / 2, own.width(), own.height());
    edgeChips_.push_back(std::move(c));
  }
  for (const ChatMermaidSubgraphFrame& frame : layout_->subgraphFrames()) {
    Chip c;
    c.chip.text = frame.subgraph.title;
    c.chip.style = edgeStyle;
    c.chip.horizontalPadding = 5;
    c.box = frame.titleBox;
    DiagramTextOptions options;
    options.maxWidth = ChatMermaidFlowLayoutConfig{}.titleWidth;
    options.align = DiagramTextAlign::center;
    options.direction = direction;
    // Same style as used to measure titleBox, with the chip's own style left for the colour and
    // frame.
    c.title = DiagramText::layout(frame.subgraph.title, flowTitleStyle(nodeStyle), options);
    titleChips_.push_back(std::move(c));
  }
}

std::optional<DiagramZoomSpec> ChatMermaidFlowchartView::zoomSpec() const {
  // A canvas of height 900 gives a viewport of 360, and one of height 0 still gives 1.
  return DiagramZoomSpec{std::clamp(size().height(), 1.0, maxViewportHeight), minScale, maxScale};
}

void ChatMermaidFlowchartView::paintChip(QPainter* painter, const Chip& chip,
                                         const ChatMermaidFlowColors& colors) const {
  // Works on a copy, so the stored chip stays without colours and the next paint can use others.
  ChatMermaidLabelChip c = chip.chip;
  c.style.color = c.style.color.value_or(colors.text);
  c.backgroundColor = colors.chipBackground;
  c.borderColor = colors.chipBorder;
  // Edge chips wrap and draw their own text. Titles carry a finished layout, so only the frame
  // comes from the chip and the text is placed inside its insets.
  if (!chip.title) {
    c.paint(painter, chip.box, direction_);
    return;
  }
  c.paintFrame(painter, chip.box);
  const double inset = c.horizontalInset();
  chip.title->paint(painter, QPointF(chip.box.left() + inset, chip.box.top() + c.verticalInset()),
                    *c.style.color, std::max(0.0, chip.box.width() - 2 * inset));
}

void ChatMermaidFlowchartView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  const ChatMermaidFlowColors colors = ChatMermaidFlowColors::of(context);
  const QRectF& exposed = context.exposed;

  const ChatMermaidSubgraphPainter frame{colors.subgraphFill, colors.subgraphStroke};
  for (const ChatMermaidSubgraphFrame& f : layout_->subgraphFrames()) {
    if (!meets(exposed, inked(f.frame))) continue;
    painter->save();
    // The shape painters get only a size and draw from the origin, so the origin is moved to the
    // box and restored before the next item.
    painter->translate(f.frame.topLeft());
    frame.paint(painter, f.frame.size());
    painter->restore();
  }

  ChatMermaidFlowchartPainter(layout_, colors.line).paint(painter, size(), exposed);

  for (const ChatMermaidFlowNodeView& n : nodes_) {
    if (!meets(exposed, inked(n.box))) continue;
    const ChatMermaidFlowNodePainter shape{n.shape, n.fillColor.value_or(colors.nodeFill),
                                           n.strokeColor.value_or(colors.line)};
    painter->save();
    painter->translate(n.box.topLeft());
    shape.paint(painter, n.box.size());
    painter->restore();
    // Centres the label vertically: a label of 16 in a box of 40 starts 12 below its top. A taller
    // label gets a negative offset and sticks out equally above and below.
    const double top = n.labelBox.top() + (n.labelBox.height() - n.label.height()) / 2;
    n.label.paint(painter, QPointF(n.labelBox.left(), top), n.textColor.value_or(colors.text),
                  n.labelBox.width());
  }

  // Chips come after the nodes so that no node covers a label or title.
  for (const Chip& chip : edgeChips_)
    if (meets(exposed, chip.box)) paintChip(painter, chip, colors);
  for (const Chip& chip : titleChips_)
    if (meets(exposed, chip.box)) paintChip(painter, chip, colors);
}

} // namespace yorb::diagrams
