/*
 * Arranges nested blocks into rows with a recursive cursor walk. compute fixes the canvas width,
 * then layoutLevel appends to the shared placements and rects at each depth and returns the height
 * it used, which a group adds to its own.
 */
#include "diagrams/paint/ChatMermaidBlockLayout.h"

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

double ChatMermaidBlockLayout::canvasWidth(double innerWidth) {
  if (!std::isfinite(innerWidth)) return maxCanvasWidth;
  return std::clamp(innerWidth, minCanvasWidth, maxCanvasWidth);
}

ChatMermaidBlockLayout ChatMermaidBlockLayout::compute(const ChatMermaidBlockDiagram& diagram,
                                                       double width) {
  ChatMermaidBlockLayout layout;
  layout.width = width;
  const double h = layout.layoutLevel(diagram.blocks, diagram.columns, 0, 0, 0, width);
  layout.height = std::max(blockHeight, h);
  return layout;
}

double ChatMermaidBlockLayout::layoutLevel(const QList<ChatMermaidBlock>& blocks, int columns,
                                           int depth, double left, double top, double width) {
  const int c = std::max(1, columns);
  const double cell = width / c;
  int k = 0;
  double y = top;
  double rowHeight = 0;
  for (const ChatMermaidBlock& block : blocks) {
    const int s = std::clamp(block.span, 1, c);
    // span was limited to the column count, so a block fits a fresh row. With 3 columns, a span of
    // 2 at k = 2 wraps, since 4 > 3.
    if (k > 0 && k + s > c) {
      y += rowHeight + gap;
      k = 0;
      rowHeight = 0;
    }
    const double x = left + cell * k + gap / 2;
    const double w = cell * s - gap;
    double h = blockHeight;
    if (block.isGroup) {
      h = layoutLevel(block.children, block.columns, depth + 1, x + groupInset, y + groupTop,
                      std::max(w - 2 * groupInset, minGroupWidth)) +
          groupTop + groupInset;
    }
    const QRectF rect(x, y, w, h);
    // The recursion has already appended the children, so a group follows its contents in
    // placements.
    placements.push_back({&block, rect, depth});
    if (!block.isSpace) rects.insert(block.id, rect);
    rowHeight = std::max(rowHeight, h);
    k += s;
  }
  return y - top + rowHeight;
}

} // namespace yorb::diagrams
