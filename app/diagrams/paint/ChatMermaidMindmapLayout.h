#pragma once

#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/DiagramTextStyle.h"
#include "diagrams/parse/MermaidMindmap.h"

#include <QList>

#include <array>
#include <vector>

namespace yorb::diagrams {

// The level colours of a mindmap, by depth mod 8.
inline constexpr std::array<quint32, 8> mermaidMindmapPalette = {
    0xFF0F766E, 0xFF1D4ED8, 0xFFB45309, 0xFF7C3AED, 0xFF166534, 0xFFDB2777, 0xFF9A3412, 0xFF0891B2,
};
quint32 mermaidMindmapColor(int depth);
// The colour of the text style (the ink when unset) at alpha 0.6.
quint32 mermaidMindmapLineColor(std::optional<quint32> styleColor);

// One node of a laid-out mindmap: its box and the band that it and its descendants take.
struct ChatMermaidMindmapBox {
  static constexpr double horizontalPadding = 28.0;
  static constexpr double verticalPadding = 16.0;
  static constexpr double levelGap = 32.0;
  static constexpr double siblingGap = 12.0;

  const ChatMermaidMindmapNode* node = nullptr;
  int depth = 0;
  double width = 0;
  double height = 0;
  double subtreeWidth = 0;
  double subtreeHeight = 0;
  std::vector<ChatMermaidMindmapBox> children;
  QList<double> childOffsets; // each child's band top, from the top of this band
  DiagramTextLayout label;    // measured once, painted as measured
};

// The root's style: the node style's size (12 when unset) + 1, weight 700.
DiagramTextStyle mindmapRootStyle(const DiagramTextStyle& nodeStyle);

// The box of `node` at `depth` and of its whole subtree; the node must outlive the box.
ChatMermaidMindmapBox layoutMindmap(const ChatMermaidMindmapNode& node,
                                    const DiagramTextStyle& nodeStyle,
                                    Qt::LayoutDirection direction, int depth);

} // namespace yorb::diagrams
