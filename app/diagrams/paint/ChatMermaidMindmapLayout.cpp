/*
 * Builds a tree of boxes that mirrors the mindmap's nodes, sizing children before their parent's
 * band. Offsets are relative to the parent's band, so a caller adds them up while descending.
 */
#include "diagrams/paint/ChatMermaidMindmapLayout.h"

#include "diagrams/paint/MermaidColors.h"

#include <algorithm>

namespace yorb::diagrams {

quint32 mermaidMindmapColor(int depth) {
  // Wraps negative depths too: -1 gives entry 7, and 8 gives entry 0.
  const int n = int(mermaidMindmapPalette.size());
  return mermaidMindmapPalette[std::size_t(((depth % n) + n) % n)];
}

quint32 mermaidMindmapLineColor(std::optional<quint32> styleColor) {
  return mermaidWithAlpha(styleColor.value_or(mermaidInkColor), 0.6);
}

DiagramTextStyle mindmapRootStyle(const DiagramTextStyle& nodeStyle) {
  return nodeStyle.withFontSize(nodeStyle.fontSize.value_or(12.0) + 1).withWeight(700);
}

ChatMermaidMindmapBox layoutMindmap(const ChatMermaidMindmapNode& node,
                                    const DiagramTextStyle& nodeStyle,
                                    Qt::LayoutDirection direction, int depth) {
  using Box = ChatMermaidMindmapBox;
  Box box;
  box.node = &node;
  box.depth = depth;
  DiagramTextOptions options;
  options.maxLines = 1;
  options.direction = direction;
  box.label = DiagramText::layout(node.label, depth == 0 ? mindmapRootStyle(nodeStyle) : nodeStyle,
                                  options);
  box.width = box.label.width() + Box::horizontalPadding;
  box.height = box.label.height() + Box::verticalPadding;
  // A leaf's band is its own box.
  box.subtreeWidth = box.width;
  box.subtreeHeight = box.height;
  if (node.children.isEmpty()) return box;

  box.children.reserve(std::size_t(node.children.size()));
  double sum = 0, widest = 0;
  for (const ChatMermaidMindmapNode& child : node.children) {
    box.children.push_back(layoutMindmap(child, nodeStyle, direction, depth + 1));
    // Gaps lie only between siblings, so the first child adds none.
    if (box.children.size() > 1) sum += Box::siblingGap;
    sum += box.children.back().subtreeHeight;
    widest = std::max(widest, box.children.back().subtreeWidth);
  }
  box.subtreeHeight = std::max(box.height, sum);
  box.subtreeWidth = box.width + Box::levelGap + widest;
  // Centres the children when the node is taller than they are: a box of 36 with one child of 20
  // starts it at 8. Children of 40 and 20 sum to 72, and under a lower box they start at 0 and 52.
  double top = (box.subtreeHeight - sum) / 2;
  for (const Box& child : box.children) {
    box.childOffsets.push_back(top);
    top += child.subtreeHeight + Box::siblingGap;
  }
  return box;
}

} // namespace yorb::diagrams
