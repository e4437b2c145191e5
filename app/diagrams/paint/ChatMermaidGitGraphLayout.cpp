/*
 * Places a git graph on a grid, with a lane per branch and a row per event, in one pass over the
 * events. The map of latest dots links each event to earlier ones, so the events must be listed in
 * order.
 */
#include "diagrams/paint/ChatMermaidGitGraphLayout.h"

#include <algorithm>

namespace yorb::diagrams {

quint32 mermaidGitBranchColor(int position) {
  const int n = int(mermaidGitBranchPalette.size());
  return mermaidGitBranchPalette[std::size_t(((position % n) + n) % n)];
}

ChatMermaidGitGraphLayout ChatMermaidGitGraphLayout::compute(const ChatMermaidGitGraph& graph) {
  ChatMermaidGitGraphLayout out;
  out.branchCount = int(graph.branches.size());
  for (int b = 0; b < out.branchCount; ++b)
    if (!out.branchIndex.contains(graph.branches[b])) out.branchIndex.insert(graph.branches[b], b);
  const int m = int(graph.events.size());
  // Two branches and three events give 2 * 36 + 176 = 248 by 3 * 56 + 72 = 240.
  out.contentSize = QSizeF(laneStep * out.branchCount + 176.0, rowStep * m + 72.0);
  out.viewportHeight = std::clamp(out.contentSize.height(), 1.0, maxViewportHeight);

  // The latest event of each branch so far: both the lane segment's start and a merge's source
  // (the most recent earlier event of the merged branch) without searching back.
  QHash<QString, QPointF> latest;
  out.events.reserve(m);
  for (int j = 0; j < m; ++j) {
    const ChatMermaidGitEvent& e = graph.events[j];
    ChatMermaidGitEventPlace place;
    place.branch = out.positionOf(e.branch);
    place.dot = QPointF(laneX(place.branch), rowY(j));
    if (const auto it = latest.constFind(e.branch); it != latest.cend()) place.previous = *it;
    if (e.mergedBranch) {
      place.label = QStringLiteral("merge ") + *e.mergedBranch;
      place.mergeBranch = out.positionOf(*e.mergedBranch);
      if (const auto it = latest.constFind(*e.mergedBranch); it != latest.cend())
        place.mergeSource = *it;
    } else {
      place.label = e.id;
    }
    // This comes after both lookups; any earlier, and an event would find its own dot as its
    // predecessor.
    latest.insert(e.branch, place.dot);
    out.events.push_back(std::move(place));
  }
  return out;
}

} // namespace yorb::diagrams
