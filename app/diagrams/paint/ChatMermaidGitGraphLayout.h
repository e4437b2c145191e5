#pragma once

#include "diagrams/parse/MermaidGitGraph.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace yorb::diagrams {

// The branch colours, by branch position mod 8.
inline constexpr std::array<quint32, 8> mermaidGitBranchPalette = {
    0xFF16A34A, 0xFF2563EB, 0xFFF97316, 0xFF7C3AED, 0xFFDB2777, 0xFF0891B2, 0xFFDC2626, 0xFF65A30D,
};
quint32 mermaidGitBranchColor(int position);

// One event of a git graph as placed: its dot, the earlier event of its branch that its lane
// segment starts from, and for a merge the latest earlier event of the merged branch.
struct ChatMermaidGitEventPlace {
  QPointF dot;
  int branch = 0; // position in the branch list
  std::optional<QPointF> previous;
  std::optional<QPointF> mergeSource;
  int mergeBranch = 0;
  QString label; // "merge <branch>" for a merge, else the id
};

// Lanes and rows of a git graph, from the counts of branches and events alone: no text is
// measured.
struct ChatMermaidGitGraphLayout {
  static constexpr double laneStart = 34.0;
  static constexpr double laneStep = 36.0;
  static constexpr double rowStart = 40.0;
  static constexpr double rowStep = 56.0;
  static constexpr double maxViewportHeight = 400.0;

  static double laneX(int branch) { return laneStart + laneStep * branch; }
  static double rowY(int event) { return rowStart + rowStep * event; }
  // The left edge of the tag chips, right of every lane.
  double tagLeft() const { return laneStep * branchCount + 30.0; }

  QHash<QString, int> branchIndex;
  int branchCount = 0;
  QList<ChatMermaidGitEventPlace> events;
  QSizeF contentSize;
  double viewportHeight = 1.0;

  static ChatMermaidGitGraphLayout compute(const ChatMermaidGitGraph& graph);
  // A name that is no branch counts as position 0.
  int positionOf(const QString& branch) const { return branchIndex.value(branch, 0); }
};

} // namespace yorb::diagrams
