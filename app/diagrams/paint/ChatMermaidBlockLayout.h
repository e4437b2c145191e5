#pragma once

#include "diagrams/parse/MermaidBlockDiagram.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

namespace yorb::diagrams {

// One block of any level as laid out (spaces included).
struct ChatMermaidBlockPlacement {
  const ChatMermaidBlock* block = nullptr; // points into the diagram, which outlives the layout
  QRectF rect;                             // canvas coordinates
  int depth = 0;                           // 0 at the top level, one more per enclosing group
};

// A block diagram laid out in rows of its columns for one canvas width: every level is one pass
// over its blocks, a group holding a nested grid of its own.
struct ChatMermaidBlockLayout {
  static constexpr double minCanvasWidth = 220.0;
  static constexpr double maxCanvasWidth = 360.0;
  static constexpr double blockHeight = 42.0;
  static constexpr double gap = 6.0;        // between rows; 3 on each side of a block
  static constexpr double groupTop = 20.0;  // above a group's children, for its label
  static constexpr double groupInset = 6.0; // left, right and below a group's children
  static constexpr double minGroupWidth = 10.0;

  QList<ChatMermaidBlockPlacement> placements; // in layout order
  QHash<QString, QRectF> rects;                // non-space blocks by id; a later one wins
  double width = 0;
  double height = blockHeight;

  // The canvas width for the panel's inner width: kept to 220..360, 360 when unbounded or not a
  // number.
  static double canvasWidth(double innerWidth);
  static ChatMermaidBlockLayout compute(const ChatMermaidBlockDiagram& diagram, double width);

private:
  double layoutLevel(const QList<ChatMermaidBlock>& blocks, int columns, int depth, double left,
                     double top, double width);
};

} // namespace yorb::diagrams
