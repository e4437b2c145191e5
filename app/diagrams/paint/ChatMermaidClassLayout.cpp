/*
 * Measures class boxes and places them row by row on a grid. compute works in passes: estimate
 * each size, find the widest box of each column and the tallest of each row, then turn running
 * sums into corners. Every pass derives column and row from the same class index, so the local
 * size list must keep the diagram's order.
 */
#include "diagrams/paint/ChatMermaidClassLayout.h"

#include "diagrams/paint/DiagramText.h"

#include <QList>

#include <algorithm>

namespace yorb::diagrams {

double chatMermaidSingleLineWidth(const QString& text, const DiagramTextStyle& style,
                                  Qt::LayoutDirection direction) {
  DiagramTextOptions options;
  options.maxLines = 1;
  options.direction = direction;
  return DiagramText::layout(text, style, options).width();
}

QSizeF ChatMermaidClassLayout::estimatedSize(double labelWidth, double widestMember,
                                             int memberCount) {
  // A label 90 wide, a widest member of 130 and three members give 158 by 114: 130 + 28, and 36 +
  // 3 * 22 + 12.
  const double width = std::max(minBoxWidth, std::max(labelWidth, widestMember) + boxInsets);
  const double height =
      memberCount > 0 ? titleHeight + memberHeight * memberCount + memberPadding : titleHeight;
  return {width, height};
}

ChatMermaidClassLayout ChatMermaidClassLayout::compute(const ChatMermaidClassDiagram& diagram,
                                                       const DiagramTextStyle& titleStyle,
                                                       const DiagramTextStyle& memberStyle,
                                                       Qt::LayoutDirection direction) {
  ChatMermaidClassLayout out;
  const auto& classes = diagram.classes;
  const int count = int(classes.size());
  out.columns = std::clamp(count, 1, maxColumns);
  // Rounds up: 5 classes in 4 columns need 2 rows. No classes gives 1 column and 0 rows.
  const int rows = (count + out.columns - 1) / out.columns;

  QList<QSizeF> sizes;
  sizes.reserve(count);
  for (const ChatMermaidClass& c : classes) {
    double widest = 0;
    for (const QString& member : c.members)
      widest = std::max(widest, chatMermaidSingleLineWidth(member, memberStyle, direction));
    const QSizeF size = estimatedSize(chatMermaidSingleLineWidth(c.label, titleStyle, direction),
                                      widest, int(c.members.size()));
    // The list has one entry per class by index, for the grid; the hash has one per name, so a
    // repeated name keeps the last size.
    sizes.push_back(size);
    out.sizes.insert(c.name, size);
  }

  QList<double> columnWidth(out.columns, minBoxWidth);
  QList<double> rowHeight(std::max(rows, 1), titleHeight);
  for (int i = 0; i < count; ++i) {
    columnWidth[i % out.columns] = std::max(columnWidth[i % out.columns], sizes[i].width());
    rowHeight[i / out.columns] = std::max(rowHeight[i / out.columns], sizes[i].height());
  }
  QList<double> columnX(out.columns, 0.0);
  for (int c = 1; c < out.columns; ++c)
    columnX[c] = columnX[c - 1] + columnWidth[c - 1] + columnGap;
  QList<double> rowY(rowHeight.size(), 0.0);
  for (qsizetype r = 1; r < rowY.size(); ++r)
    rowY[r] = rowY[r - 1] + rowHeight[r - 1] + rowGap;

  double right = 0, bottom = 0;
  for (int i = 0; i < count; ++i) {
    const QPointF at(columnX[i % out.columns], rowY[i / out.columns]);
    out.positions.insert(classes[i].name, at);
    right = std::max(right, at.x() + sizes[i].width());
    bottom = std::max(bottom, at.y() + sizes[i].height());
  }
  // The grid starts at (0, 0), so the margin is added on the right and bottom only; an empty
  // diagram comes to 24 by 24.
  out.contentSize = QSizeF(right + margin, bottom + margin);
  out.viewportHeight = std::clamp(out.contentSize.height(), 1.0, maxViewportHeight);
  return out;
}

} // namespace yorb::diagrams
