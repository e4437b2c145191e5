#pragma once

#include "diagrams/paint/DiagramTextStyle.h"
#include "diagrams/parse/MermaidClassDiagram.h"

#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace yorb::diagrams {

// Where the boxes of a class diagram go. Box sizes are estimates (a member line counts 22 high):
// they place the grid and the relation lines, while each drawn box takes its natural height.
struct ChatMermaidClassLayout {
  static constexpr int maxColumns = 4;
  static constexpr double minBoxWidth = 140.0;
  static constexpr double titleHeight = 36.0;
  static constexpr double memberHeight = 22.0;
  static constexpr double memberPadding = 12.0;
  static constexpr double boxInsets = 28.0;
  static constexpr double columnGap = 56.0;
  static constexpr double rowGap = 48.0;
  static constexpr double margin = 24.0;
  static constexpr double maxViewportHeight = 420.0;

  QHash<QString, QSizeF> sizes;      // estimated box size by class name
  QHash<QString, QPointF> positions; // top-left corner of each box
  int columns = 1;
  QSizeF contentSize;
  double viewportHeight = 1.0;

  // The estimate of a box from its label's width in the title style, its widest member line's
  // width in the member style (0 without members) and its member count.
  static QSizeF estimatedSize(double labelWidth, double widestMember, int memberCount);
  static ChatMermaidClassLayout compute(const ChatMermaidClassDiagram& diagram,
                                        const DiagramTextStyle& titleStyle,
                                        const DiagramTextStyle& memberStyle,
                                        Qt::LayoutDirection direction);
};

// The width of a text laid out on a single line, with no width limit.
double chatMermaidSingleLineWidth(const QString& text, const DiagramTextStyle& style,
                                  Qt::LayoutDirection direction);

} // namespace yorb::diagrams
