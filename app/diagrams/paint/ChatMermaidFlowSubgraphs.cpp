// Subgraph frames: title band, nesting levels, parents, frames, and the separation of sibling
// frames. Member sets are sorted vectors of box indices, so subset tests are linear merges.
#include "diagrams/paint/ChatMermaidFlowLayout.h"
#include "diagrams/paint/ChatMermaidOverlapPass.h"
#include "diagrams/paint/DiagramText.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace yorb::diagrams {

namespace {

// Clearance in canvas units left between two sibling frames, and between a frame and a box that is
// not its member.
constexpr double kGap = 28;
// Upper bound on the repeated passes of both separation steps. One move can cause a new overlap
// elsewhere, so without a bound the loops might not end; after the last pass the boxes stay where
// they are.
constexpr int kMaxPasses = 16;

using MemberSets = std::vector<std::vector<int>>;

// Each subgraph's members that `indexOf` knows (-1: not known), as sorted unique indices.
template <class IndexOf>
MemberSets memberSets(const ChatMermaidFlowchart& flowchart, const IndexOf& indexOf) {
  // One set per subgraph, in model order, so the same index s reads the model, the sets, the
  // levels and the parents. A subgraph without known members keeps an empty set in its place.
  MemberSets sets(std::size_t(flowchart.subgraphs.size()));
  for (int s = 0; s < flowchart.subgraphs.size(); ++s) {
    auto& set = sets[std::size_t(s)];
    for (const QString& id : flowchart.subgraphs[s].nodeIds) {
      const int i = indexOf(id);
      if (i >= 0) set.push_back(i);
    }
    // std::includes, std::binary_search and the merge in separateSiblingSubgraphs all need sorted
    // input. Duplicates must go as well, because parentsOf compares set sizes.
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
  }
  return sets;
}

// The members of every subgraph by node index (a repeated node id stands for its last node).
MemberSets nodeMemberSets(const ChatMermaidFlowchart& flowchart) {
  QHash<QString, int> index;
  for (int i = 0; i < flowchart.nodes.size(); ++i)
    index.insert(flowchart.nodes[i].id, i);
  return memberSets(flowchart, [&](const QString& id) { return index.value(id, -1); });
}

// The members of every subgraph by box index.
MemberSets boxMemberSets(const ChatMermaidFlowchart& flowchart, const ChatMermaidBoxMap& boxes) {
  return memberSets(flowchart, [&](const QString& id) { return boxes.indexOf(id); });
}

// Both vectors must be sorted. Equal sets include each other and an empty inner set is included in
// any outer one, so callers have to rule out both cases where they matter.
bool includes(const std::vector<int>& outer, const std::vector<int>& inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

// A subgraph's level is the largest depth difference to a deeper subgraph whose members all lie in
// it, or 0 if there is none. With {1,2,3} at depth 0, {1,2} at depth 1 and {1} at depth 2 the
// levels are 2, 1 and 0. Depth decides between two equal sets: only the shallower one gains a
// level.
std::vector<int> levelsOf(const ChatMermaidFlowchart& flowchart, const MemberSets& sets) {
  const int n = int(sets.size());
  std::vector<int> levels(std::size_t(n), 0);
  for (int s = 0; s < n; ++s) {
    const int depth = flowchart.subgraphs[s].depth;
    for (int t = 0; t < n; ++t) {
      if (t == s || sets[std::size_t(t)].empty()) continue;
      const int d = flowchart.subgraphs[t].depth - depth;
      // Also drops subgraphs of the same or a smaller depth, as levels start at 0, and saves the
      // linear merge when the level could not rise.
      if (d <= levels[std::size_t(s)]) continue;
      if (includes(sets[std::size_t(s)], sets[std::size_t(t)])) levels[std::size_t(s)] = d;
    }
  }
  return levels;
}

// The parent is the smallest set that strictly contains this one, the first by index on a tie, or
// -1. For {1}, {1,2} and {1,2,3} the parents are 1, 2 and -1. Equal sets never become each other's
// parent, and sizes grow strictly up a chain, so walking the parents ends.
std::vector<int> parentsOf(const MemberSets& sets) {
  const int n = int(sets.size());
  std::vector<int> parents(std::size_t(n), -1);
  for (int s = 0; s < n; ++s) {
    const auto& set = sets[std::size_t(s)];
    if (set.empty()) continue;
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (int t = 0; t < n; ++t) {
      const auto& other = sets[std::size_t(t)];
      if (t == s || other.size() <= set.size() || other.size() >= fewest) continue;
      if (includes(other, set)) {
        fewest = other.size();
        parents[std::size_t(s)] = t;
      }
    }
  }
  return parents;
}

// Bounds of the member boxes, widened by level so that an outer frame encloses the inner ones and
// their titles. At level 1 with a band of 38 the sides and bottom gain 34 and the top 72: a box
// from (100,100) to (150,140) gives a frame from (66,28) to (184,174). `members` must not be
// empty, or the infinite start values would remain.
QRectF frameOf(const std::vector<int>& members, const QList<QRectF>& boxes, int level,
               double band) {
  double l = std::numeric_limits<double>::infinity(), t = l;
  double r = -l, b = -l;
  for (int i : members) {
    const QRectF& box = boxes[i];
    l = std::min(l, box.left());
    t = std::min(t, box.top());
    r = std::max(r, box.right());
    b = std::max(b, box.bottom());
  }
  const double side = 18 + 16.0 * level;
  const double top = 34 + level * band;
  return QRectF(QPointF(l - side, t - top), QPointF(r + side, b + side));
}

// Used for the title band as well as for the title boxes, so the space reserved and the space
// taken come from the same measurement.
DiagramTextLayout titleLayout(const QString& title, const DiagramTextStyle& nodeLabelStyle,
                              Qt::LayoutDirection direction) {
  DiagramTextOptions options;
  options.maxWidth = 280;
  options.align = DiagramTextAlign::center;
  options.direction = direction;
  return DiagramText::layout(title, flowTitleStyle(nodeLabelStyle), options);
}

} // namespace

// One size below the node labels, or 12 when they name no size, and bold. The view lays out its
// titles with this same style, so a change here affects measuring and painting together.
DiagramTextStyle flowTitleStyle(const DiagramTextStyle& nodeLabelStyle) {
  return nodeLabelStyle.withFontSize(nodeLabelStyle.fontSize.value_or(13.0) - 1).withWeight(700);
}

// Height that each nesting level adds above the members, taken from the tallest title of the
// chart. Titles of subgraphs that later get no frame count too. A tallest title of 30 gives 36 +
// 18 = 54; without subgraphs the result is 38.
double subgraphTitleBand(const ChatMermaidFlowchart& flowchart, Qt::LayoutDirection direction,
                         const DiagramTextStyle& nodeLabelStyle) {
  double band = 20;
  for (const ChatMermaidSubgraph& sg : flowchart.subgraphs) {
    const DiagramTextLayout title = titleLayout(sg.title, nodeLabelStyle, direction);
    // The same height rule as for titleBox in computeSubgraphFrames; the two must change together.
    band = std::max(band, std::max(title.height() + 6, 20.0));
  }
  // Of the 18, 10 is the offset of the title box from its frame's top, and 8 remains between that
  // box and the nested frame one level below.
  return band + 18;
}

// Works from the model alone, so levels are available before any box exists. If two subgraphs have
// the same id, the later one's level is kept.
QHash<QString, int> subgraphNestingLevels(const ChatMermaidFlowchart& flowchart) {
  const std::vector<int> levels = levelsOf(flowchart, nodeMemberSets(flowchart));
  QHash<QString, int> result;
  for (int s = 0; s < flowchart.subgraphs.size(); ++s)
    result.insert(flowchart.subgraphs[s].id, levels[std::size_t(s)]);
  return result;
}

// Needs neither model nor boxes: member ids get numbers in order of first appearance, which is
// enough for subset tests. A set without members is missing from the result, while a top-level one
// is present with nullopt, so callers can tell the two apart.
QHash<QString, std::optional<QString>>
subgraphParents(const QList<ChatMermaidMemberSet>& memberSets) {
  QHash<QString, int> index;
  MemberSets sets(std::size_t(memberSets.size()));
  for (int s = 0; s < memberSets.size(); ++s) {
    auto& set = sets[std::size_t(s)];
    for (const QString& id : memberSets[s].members) {
      auto it = index.constFind(id);
      // The size is read before the insertion, so a new id gets the next free number: 0, 1, 2 and
      // so on.
      if (it == index.constEnd()) it = index.insert(id, int(index.size()));
      set.push_back(*it);
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
  }
  const std::vector<int> parents = parentsOf(sets);
  QHash<QString, std::optional<QString>> result;
  for (int s = 0; s < memberSets.size(); ++s) {
    if (sets[std::size_t(s)].empty()) continue;
    const int p = parents[std::size_t(s)];
    result.insert(memberSets[s].id,
                  p >= 0 ? std::optional<QString>(memberSets[p].id) : std::nullopt);
  }
  return result;
}

// Members and parents use box indices, levels use node indices; they can be combined because all
// three are indexed by subgraph. Nothing here depends on positions, so the sets stay valid while
// boxes move, as long as the box map keeps its order.
ChatMermaidSubgraphSets subgraphSets(const ChatMermaidFlowchart& flowchart,
                                     const ChatMermaidBoxMap& boxes) {
  ChatMermaidSubgraphSets sets;
  sets.members = boxMemberSets(flowchart, boxes);
  sets.levels = levelsOf(flowchart, nodeMemberSets(flowchart));
  sets.parents = parentsOf(sets.members);
  return sets;
}

ChatMermaidBoxMap separateSiblingSubgraphs(const ChatMermaidFlowchart& flowchart,
                                           const ChatMermaidBoxMap& boxes, double titleBand) {
  if (flowchart.subgraphs.size() < 2) return boxes;
  return separateSiblingSubgraphs(flowchart, boxes, titleBand, subgraphSets(flowchart, boxes));
}

// Pushes apart the frames of subgraphs with the same parent by moving their member boxes; frames
// themselves are not stored but derived from the boxes. `subgraphs` must have been built for this
// box map, as its members index straight into the boxes.
ChatMermaidBoxMap separateSiblingSubgraphs(const ChatMermaidFlowchart& flowchart,
                                           const ChatMermaidBoxMap& boxes, double titleBand,
                                           const ChatMermaidSubgraphSets& subgraphs) {
  const int count = int(flowchart.subgraphs.size());
  if (count < 2) return boxes;
  const MemberSets& sets = subgraphs.members;
  const std::vector<int>& levels = subgraphs.levels;
  const std::vector<int>& parents = subgraphs.parents;

  // Sibling groups by parent (top level: -1), deepest parents first, the top level last.
  std::vector<int> groupParents;
  // Runs parallel to groupParents: groups[g] holds the subgraphs whose parent is groupParents[g].
  std::vector<std::vector<int>> groups;
  for (int s = 0; s < count; ++s) {
    if (sets[std::size_t(s)].empty()) continue;
    const int p = parents[std::size_t(s)];
    const auto it = std::find(groupParents.begin(), groupParents.end(), p);
    if (it == groupParents.end()) {
      groupParents.push_back(p);
      groups.push_back({s});
    } else {
      groups[std::size_t(it - groupParents.begin())].push_back(s);
    }
  }
  // Number of ancestors above a group's parent: 0 for the children of a top-level subgraph, and -1
  // for the top-level group itself, which therefore sorts last.
  const auto chainAbove = [&](int p) {
    if (p < 0) return -1;
    int length = 0;
    for (int q = parents[std::size_t(p)]; q >= 0; q = parents[std::size_t(q)])
      ++length;
    return length;
  };
  std::vector<int> groupOrder(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g)
    groupOrder[g] = int(g);
  // Separating inner siblings changes the extent of the frame around them, so inner groups must be
  // settled before the outer frame is compared with its own siblings. A later move of the outer
  // subgraph shifts all its members alike and keeps the inner spacing.
  std::stable_sort(groupOrder.begin(), groupOrder.end(), [&](int a, int b) {
    return chainAbove(groupParents[std::size_t(a)]) > chainAbove(groupParents[std::size_t(b)]);
  });

  QList<QRectF> rects = boxes.boxes();
  bool changed = false;
  for (int g : groupOrder) {
    const std::vector<int>& siblings = groups[std::size_t(g)];
    const std::size_t k = siblings.size();
    if (k < 2) continue;
    // Merge over two sorted sets that stops at the first common box. Such siblings cannot be
    // separated by a move, since moving one carries the common box along and changes the other's
    // frame too.
    const auto shares = [&](int a, int b) {
      const auto& x = sets[std::size_t(siblings[std::size_t(a)])];
      const auto& y = sets[std::size_t(siblings[std::size_t(b)])];
      for (auto p = x.begin(), q = y.begin(); p != x.end() && q != y.end();) {
        if (*p == *q) return true;
        if (*p < *q)
          ++p;
        else
          ++q;
      }
      return false;
    };
    // Reads `rects` as they are at the time of the call, so it gives the moved frame once the
    // members have been translated.
    const auto frameOfSibling = [&](std::size_t a) {
      const int s = siblings[a];
      return frameOf(sets[std::size_t(s)], rects, levels[std::size_t(s)], titleBand);
    };
    std::vector<QRectF> frames(k);
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      // The callback refreshes only the frame of the sibling it moved. Others that share a box
      // with it are out of date until they are measured again here.
      for (std::size_t a = 0; a < k; ++a)
        frames[a] = frameOfSibling(a);
      // Moving a sibling moves its members' boxes, nested subgraphs with them, and its frame is
      // computed again at once.
      const bool moved = overlapPass(frames, kGap, shares, [&](int a, QPointF delta) {
        for (int m : sets[std::size_t(siblings[std::size_t(a)])])
          rects[m].translate(delta);
        return frameOfSibling(std::size_t(a));
      });
      if (!moved) break;
      changed = true;
    }
  }
  // Nothing moved, so the caller gets its own map back without a box being written.
  if (!changed) return boxes;
  ChatMermaidBoxMap result = boxes;
  for (int i = 0; i < boxes.size(); ++i)
    result.setBoxAt(i, rects[i]);
  return result;
}

ChatMermaidBoxMap keepFramesClearOfNonMembers(const ChatMermaidFlowchart& flowchart,
                                              ChatMermaidFlowDirection direction,
                                              const ChatMermaidBoxMap& boxes, double titleBand) {
  if (flowchart.subgraphs.isEmpty() || boxes.size() < 2) return boxes;
  return keepFramesClearOfNonMembers(flowchart, direction, boxes, titleBand,
                                     subgraphSets(flowchart, boxes));
}

// Pushes boxes out of frames they do not belong to, along the flow where possible and across it
// otherwise. Each pass handles at most one intruding box per subgraph, and passes repeat until
// none moves a box or the limit is reached. Sets must match the box map, as above.
ChatMermaidBoxMap keepFramesClearOfNonMembers(const ChatMermaidFlowchart& flowchart,
                                              ChatMermaidFlowDirection direction,
                                              const ChatMermaidBoxMap& boxes, double titleBand,
                                              const ChatMermaidSubgraphSets& subgraphs) {
  if (flowchart.subgraphs.isEmpty() || boxes.size() < 2) return boxes;
  const MemberSets& sets = subgraphs.members;
  const std::vector<int>& levels = subgraphs.levels;
  const bool vertical = isVerticalFlow(direction);
  // Main axis first (the flow), then the cross axis: start and end of a rectangle on each.
  const auto lo = [vertical](const QRectF& r, bool main) {
    // In a vertical flow the main axis reads top and the cross axis left; in a horizontal flow
    // main is true and vertical false, so main reads left and cross reads top.
    return main == vertical ? r.top() : r.left();
  };
  const auto hi = [vertical](const QRectF& r, bool main) {
    return main == vertical ? r.bottom() : r.right();
  };
  QList<QRectF> rects = boxes.boxes();
  // Every box's sides, kept with the boxes: the scan for boxes under a frame reads only these.
  struct Sides {
    double left, top, right, bottom;
  };
  const auto sidesOf = [](const QRectF& r) {
    return Sides{r.left(), r.top(), r.right(), r.bottom()};
  };
  std::vector<Sides> sides;
  sides.reserve(std::size_t(rects.size()));
  for (const QRectF& r : rects)
    sides.push_back(sidesOf(r));
  // Everything from `threshold` on along one axis moves by `delta`: boxes on either side keep
  // their order, so no two boxes come to overlap.
  const auto shift = [&](bool main, double threshold, double delta) {
    // Threshold and delta arrive by value, which matters: callers compute them from a reference to
    // a box that this loop may move.
    const QPointF d = main == vertical ? QPointF(0, delta) : QPointF(delta, 0);
    for (qsizetype i = 0; i < rects.size(); ++i)
      if (lo(rects[i], main) >= threshold) {
        rects[i].translate(d);
        sides[std::size_t(i)] = sidesOf(rects[i]);
      }
  };
  // The boxes in order of their start on the main axis. Every shift moves all boxes from a
  // threshold on by the same positive amount, or moves none along that axis, so the order
  // holds: the boxes under a frame are looked for only among those starting within the
  // longest box before the frame's end.
  std::vector<int> byMain(std::size_t(rects.size()));
  std::iota(byMain.begin(), byMain.end(), 0);
  std::stable_sort(byMain.begin(), byMain.end(),
                   [&](int a, int b) { return lo(rects[a], true) < lo(rects[b], true); });
  // Translation leaves lengths alone, so this is computed once and holds for all passes.
  double longest = 0;
  for (const QRectF& r : rects)
    longest = std::max(longest, hi(r, true) - lo(r, true));
  std::vector<int> under;
  bool changed = false;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool moved = false;
    for (int s = 0; s < flowchart.subgraphs.size(); ++s) {
      const std::vector<int>& members = sets[std::size_t(s)];
      if (members.empty()) continue;
      // Measured anew for each subgraph, because a shift made for an earlier one may have moved
      // these members.
      const QRectF frame = frameOf(members, rects, levels[std::size_t(s)], titleBand);
      // Extent of the member boxes without the frame's padding. The side on which an intruder lies
      // is judged against this, so a box that only reaches into the padding or title band still
      // counts as before or after the members.
      double mainLo = std::numeric_limits<double>::infinity(), mainHi = -mainLo;
      double crossLo = mainLo, crossHi = -mainLo;
      for (int m : members) {
        mainLo = std::min(mainLo, lo(rects[m], true));
        mainHi = std::max(mainHi, hi(rects[m], true));
        crossLo = std::min(crossLo, lo(rects[m], false));
        crossHi = std::max(crossHi, hi(rects[m], false));
      }
      const Sides f = sidesOf(frame);
      // A margin of a point keeps rounding from dropping a box; the exact test follows.
      const double from = lo(frame, true) - longest - 1, to = hi(frame, true) + 1;
      // The binary search relies on byMain still being in order of start. A box that starts before
      // `from` ends before the frame begins, even if it is the longest one.
      const auto first = std::partition_point(byMain.begin(), byMain.end(),
                                              [&](int i) { return lo(rects[i], true) < from; });
      under.clear();
      for (auto it = first; it != byMain.end() && lo(rects[*it], true) <= to; ++it) {
        const Sides& b = sides[std::size_t(*it)];
        // Strict comparisons: a box that only touches the frame's edge is not under it.
        if (b.right > f.left && b.left < f.right && b.bottom > f.top && b.top < f.bottom)
          under.push_back(*it);
      }
      // The first box by index answers, as in a scan of every box.
      std::sort(under.begin(), under.end());
      for (int i : under) {
        const QRectF& r = rects[i];
        if (std::binary_search(members.begin(), members.end(), i)) continue;
        // Example in a vertical flow: members span 100 to 140 at level 0, so the frame starts at
        // 66, and a node spans 40 to 80. Its centre 60 lies before 100, so all boxes starting at
        // 100 or later move by 80 + 28 - 66 = 42. The frame then starts at 108, 28 past the node.
        // As the box overlaps the frame, each such delta is above 28.
        const double mainCentre = (lo(r, true) + hi(r, true)) / 2;
        const double crossCentre = (lo(r, false) + hi(r, false)) / 2;
        // A node before the subgraph pushes the subgraph on; one after it is pushed on itself.
        // A node among the members is left where it is.
        if (mainCentre < mainLo)
          shift(true, mainLo, hi(r, true) + kGap - lo(frame, true));
        else if (mainCentre > mainHi)
          shift(true, lo(r, true), hi(frame, true) + kGap - lo(r, true));
        else if (crossCentre < crossLo)
          shift(false, crossLo, hi(r, false) + kGap - lo(frame, false));
        else if (crossCentre > crossHi)
          shift(false, lo(r, false), hi(frame, false) + kGap - lo(r, false));
        else
          continue;
        // After a shift the frame, the extents and `under` no longer match the boxes, so the scan
        // for this subgraph stops and resumes in the next pass.
        moved = true;
        break;
      }
    }
    // Boxes left in place among the members do not set `moved`, so they cannot keep the loop
    // running.
    if (!moved) break;
    changed = true;
  }
  if (!changed) return boxes;
  ChatMermaidBoxMap result = boxes;
  for (int i = 0; i < boxes.size(); ++i)
    result.setBoxAt(i, rects[i]);
  return result;
}

QList<ChatMermaidSubgraphFrame> computeSubgraphFrames(const ChatMermaidFlowchart& flowchart,
                                                      const ChatMermaidBoxMap& boxes,
                                                      Qt::LayoutDirection direction,
                                                      const DiagramTextStyle& nodeLabelStyle,
                                                      double titleBand) {
  return computeSubgraphFrames(flowchart, boxes, direction, nodeLabelStyle, titleBand,
                               subgraphSets(flowchart, boxes));
}

// Call this once the boxes have their final places: frames are plain copies of the extents and do
// not follow later moves. The band must be the one used for the separation steps, or the frames
// will differ from those that were kept apart.
QList<ChatMermaidSubgraphFrame>
computeSubgraphFrames(const ChatMermaidFlowchart& flowchart, const ChatMermaidBoxMap& boxes,
                      Qt::LayoutDirection direction, const DiagramTextStyle& nodeLabelStyle,
                      double titleBand, const ChatMermaidSubgraphSets& subgraphs) {
  const MemberSets& sets = subgraphs.members;
  const std::vector<int>& levels = subgraphs.levels;
  QList<ChatMermaidSubgraphFrame> frames;
  for (int s = 0; s < flowchart.subgraphs.size(); ++s) {
    // Without members that have a box there are no bounds to draw, so the subgraph gets no frame.
    if (sets[std::size_t(s)].empty()) continue;
    ChatMermaidSubgraphFrame f;
    f.subgraph = flowchart.subgraphs[s];
    f.frame = frameOf(sets[std::size_t(s)], boxes.boxes(), levels[std::size_t(s)], titleBand);
    const DiagramTextLayout title = titleLayout(f.subgraph.title, nodeLabelStyle, direction);
    // Padding of 14 in width and 6 in height around the text, with a minimum height of 20: a title
    // of 100 by 16 gives a box of 114 by 22, one of 100 by 12 a box of 114 by 20.
    f.titleBox = QRectF(f.frame.left() + 14, f.frame.top() + 10,
                        std::min(title.width() + 14, 298.0), std::max(title.height() + 6, 20.0));
    frames.push_back(std::move(f));
  }
  // Subgraphs with the same order value keep their model order.
  std::stable_sort(frames.begin(), frames.end(),
                   [](const ChatMermaidSubgraphFrame& a, const ChatMermaidSubgraphFrame& b) {
                     return a.subgraph.order < b.subgraph.order;
                   });
  return frames;
}

} // namespace yorb::diagrams
