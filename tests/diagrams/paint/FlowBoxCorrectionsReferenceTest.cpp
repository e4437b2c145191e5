// The fast box corrections against the plain pair loops they replace, on random fixtures: they
// must move every box exactly as the plain loops do.
#include "TestRegistry.h"

#include "FlowLayoutTestSupport.h"

#include "diagrams/paint/ChatMermaidFlowLayout.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest/QtTest>

#include <algorithm>
#include <numeric>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;

namespace {

// Clearance added to the overlap on each push in both loops below. The results are compared
// exactly, so the fast corrections have to push by this same distance.
constexpr double kGap = 28;

struct Overlap {
  double ox;
  double oy;
};
Overlap overlapOf(const QRectF& a, const QRectF& b) {
  return {std::min(a.right(), b.right()) - std::max(a.left(), b.left()),
          std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top())};
}

// Indices from left to right by centre, equal x by y. The stable sort keeps index order when both
// are equal, so coincident boxes have a defined order and the exact comparison stays meaningful.
std::vector<int> byCentre(const QList<QRectF>& rects) {
  std::vector<int> order(std::size_t(rects.size()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const QPointF ca = rects[a].center(), cb = rects[b].center();
    return ca.x() != cb.x() ? ca.x() < cb.x() : ca.y() < cb.y();
  });
  return order;
}

// Pushes overlapping pairs apart in at most 16 passes. The pair order is fixed when a pass starts,
// but the rectangles change during it, so later pairs see boxes already moved. Fewer than two
// boxes come back unchanged.
ChatMermaidBoxMap plainResolve(const ChatMermaidBoxMap& boxes) {
  if (boxes.size() < 2) return boxes;
  QList<QRectF> r = boxes.boxes();
  for (int pass = 0; pass < 16; ++pass) {
    const std::vector<int> order = byCentre(r);
    bool moved = false;
    for (std::size_t a = 0; a < order.size(); ++a)
      for (std::size_t b = a + 1; b < order.size(); ++b) {
        const int i = order[a], j = order[b];
        const Overlap o = overlapOf(r[i], r[j]);
        if (!(o.ox > 0 && o.oy > 0)) continue;
        // The push runs along the axis with the smaller overlap, and a tie goes to x. The box with
        // the greater centre moves, or j if the centres are equal. One push may not be enough:
        // spans 0..100 and 40..60 overlap by 20, so the inner one moves 48 to 88..108, then
        // overlaps by 12 and moves 40 to 128, which is 28 clear.
        if (o.ox > o.oy)
          r[r[i].center().y() > r[j].center().y() ? i : j].translate(0, o.oy + kGap);
        else
          r[r[i].center().x() > r[j].center().x() ? i : j].translate(o.ox + kGap, 0);
        moved = true;
      }
    // A pass without a move would repeat itself unchanged. If the cap is reached first, overlaps
    // may remain, and the fast code has to leave the same ones.
    if (!moved) break;
  }
  // Starting from a copy keeps the ids and their order, which sameBoxes compares too.
  ChatMermaidBoxMap out = boxes;
  for (int i = 0; i < r.size(); ++i)
    out.setBoxAt(i, r[i]);
  return out;
}

// Bounds of the members plus padding that grows with the level: at level 1 and band 38 it is 34 on
// the sides and bottom and 72 on top. An absent id would count as an empty rectangle at the origin
// and an empty list would leave infinite bounds, so callers pass only known members of non-empty
// groups.
QRectF plainFrame(const QStringList& members, const QHash<QString, QRectF>& boxes, int level,
                  double band) {
  double l = qInf(), t = qInf(), r = -qInf(), b = -qInf();
  for (const QString& m : members) {
    const QRectF x = boxes.value(m);
    l = std::min(l, x.left());
    t = std::min(t, x.top());
    r = std::max(r, x.right());
    b = std::max(b, x.bottom());
  }
  const double side = 18 + 16.0 * level;
  return QRectF(QPointF(l - side, t - (34 + level * band)), QPointF(r + side, b + side));
}

// Separates the frames of subgraphs that share a parent by moving their member nodes. Frames are
// never stored as results, only derived from the current node boxes.
ChatMermaidBoxMap plainSeparate(const ChatMermaidFlowchart& chart, const ChatMermaidBoxMap& boxes,
                                double band) {
  QHash<QString, QRectF> current;
  for (int i = 0; i < boxes.size(); ++i)
    current.insert(boxes.idAt(i), boxes.boxAt(i));
  const QHash<QString, int> levels = subgraphNestingLevels(chart);
  QHash<QString, QStringList> members;
  QList<ChatMermaidMemberSet> sets;
  for (const ChatMermaidSubgraph& sg : chart.subgraphs) {
    QStringList m;
    // Unknown ids are dropped because they have no box to move, and repeats because the move below
    // would shift such a node twice.
    for (const QString& id : sg.nodeIds)
      if (current.contains(id) && !m.contains(id)) m << id;
    members.insert(sg.id, m);
    sets.push_back({sg.id, m});
  }
  const auto parents = subgraphParents(sets);
  QList<std::optional<QString>> groupParents;
  QList<QStringList> groups;
  for (const ChatMermaidSubgraph& sg : chart.subgraphs) {
    if (members[sg.id].isEmpty()) continue;
    const std::optional<QString> p = parents.value(sg.id);
    // Subgraphs without a parent share the empty optional as key, so they form one sibling group
    // of their own.
    const auto at = groupParents.indexOf(p);
    if (at < 0) {
      groupParents << p;
      groups << QStringList{sg.id};
    } else {
      groups[at] << sg.id;
    }
  }
  // Number of ancestors of a group's parent, with -1 for the top-level group. The descending sort
  // handles the deepest siblings first, since their moves change the frames of the subgraphs
  // around them.
  const auto chain = [&](const std::optional<QString>& p) {
    if (!p) return -1;
    int n = 0;
    for (auto q = parents.value(*p); q; q = parents.value(*q))
      ++n;
    return n;
  };
  std::vector<int> order(std::size_t(groups.size()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return chain(groupParents[a]) > chain(groupParents[b]); });
  for (int g : order) {
    const QStringList siblings = groups[g];
    if (siblings.size() < 2) continue;
    for (int pass = 0; pass < 16; ++pass) {
      // Rebuilt in each pass, as the previous one moved nodes.
      QHash<QString, QRectF> frames;
      QList<QRectF> list;
      for (const QString& s : siblings) {
        frames.insert(s, plainFrame(members[s], current, levels.value(s), band));
        list << frames[s];
      }
      const std::vector<int> sorted = byCentre(list);
      bool moved = false;
      for (std::size_t a = 0; a < sorted.size(); ++a)
        for (std::size_t b = a + 1; b < sorted.size(); ++b) {
          const QString si = siblings[sorted[a]], sj = siblings[sorted[b]];
          const QSet<QString> mi(members[si].begin(), members[si].end());
          const QSet<QString> mj(members[sj].begin(), members[sj].end());
          // Frames with a common node both enclose it, so no push could ever part them.
          if (mi.intersects(mj)) continue;
          const QRectF fi = frames[si], fj = frames[sj];
          const Overlap o = overlapOf(fi, fj);
          if (!(o.ox > 0 && o.oy > 0)) continue;
          QString mover;
          QPointF d;
          if (o.ox > o.oy) {
            mover = fi.center().y() > fj.center().y() ? si : sj;
            d = QPointF(0, o.oy + kGap);
          } else {
            mover = fi.center().x() > fj.center().x() ? si : sj;
            d = QPointF(o.ox + kGap, 0);
          }
          for (const QString& m : members[mover])
            current[m].translate(d);
          // Later pairs in this pass must see the moved frame. A third sibling sharing a node with
          // the mover keeps its old frame until the next pass.
          frames[mover] = plainFrame(members[mover], current, levels.value(mover), band);
          moved = true;
        }
      if (!moved) break;
    }
  }
  ChatMermaidBoxMap out = boxes;
  for (int i = 0; i < out.size(); ++i)
    out.setBoxAt(i, current.value(out.idAt(i)));
  return out;
}

// The ids n0, n1 and so on match those of randomChart, so each chart node gets a box.
ChatMermaidBoxMap randomBoxes(QRandomGenerator& random, int n, double spread) {
  static const double sizes[] = {1, 20, 46, 76, 100.5};
  ChatMermaidBoxMap boxes;
  for (int i = 0; i < n; ++i) {
    // Coarse positions make equal centres and coincident boxes common.
    const double x = random.bounded(int(spread)) / 2.0;
    const double y = random.bounded(int(spread)) / 2.0;
    boxes.insert(QStringLiteral("n%1").arg(i),
                 QRectF(x, y, sizes[random.bounded(5)], sizes[random.bounded(5)]));
  }
  return boxes;
}

// Nodes n0.. and subgraphs forming a random forest (children take part of their parent's
// members), with now and then a node shared by siblings, an empty subgraph or a member that
// names no node.
ChatMermaidFlowchart randomChart(QRandomGenerator& random, int nodes, int subgraphs) {
  ChatMermaidFlowchart chart;
  for (int i = 0; i < nodes; ++i) {
    ChatMermaidFlowNode n;
    n.id = n.label = QStringLiteral("n%1").arg(i);
    chart.nodes.push_back(n);
  }
  for (int s = 0; s < subgraphs; ++s) {
    ChatMermaidSubgraph sg;
    sg.id = QStringLiteral("s%1").arg(s);
    sg.order = s;
    // Two times in three, a subgraph after the first gets an earlier one as parent. Looking only
    // backwards rules out cycles and means the parent's member list is already complete.
    const int parent = s > 0 && random.bounded(3) ? int(random.bounded(s)) : -1;
    QStringList pool;
    if (parent >= 0) {
      pool = chart.subgraphs[parent].nodeIds;
      sg.depth = chart.subgraphs[parent].depth + 1;
    } else {
      for (const auto& n : chart.nodes)
        pool << n.id;
    }
    for (const QString& id : pool)
      if (random.bounded(3) == 0) sg.nodeIds << id;
    // Drawn from all nodes, so it can lie outside the parent or repeat a member already listed.
    if (random.bounded(6) == 0) sg.nodeIds << QStringLiteral("n%1").arg(random.bounded(nodes));
    if (random.bounded(10) == 0) sg.nodeIds << QStringLiteral("ghost");
    chart.subgraphs.push_back(sg);
  }
  return chart;
}

} // namespace

class FlowBoxCorrectionsReferenceTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void resolveMatchesThePairLoop() {
    QRandomGenerator random(42);
    for (int round = 0; round < 400; ++round) {
      // 0 to 40 boxes, which includes the empty and single-box cases. The fixed seed makes a
      // reported round reproducible.
      const int n = int(random.bounded(41));
      const ChatMermaidBoxMap boxes = randomBoxes(random, n, 20 + random.bounded(600));
      const ChatMermaidBoxMap fast = resolveBoxOverlaps(boxes);
      QVERIFY2(sameBoxes(fast, plainResolve(boxes)), qPrintable(QString::number(round)));
    }
  }

  void separateMatchesThePairLoop() {
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
      const int nodes = 2 + int(random.bounded(30));
      const ChatMermaidFlowchart chart = randomChart(random, nodes, int(random.bounded(12)));
      const ChatMermaidBoxMap boxes = randomBoxes(random, nodes, 40 + random.bounded(800));
      // One of 38, 45.5 or 53, so the frame's top padding varies for nested levels.
      const double band = 38 + random.bounded(3) * 7.5;
      QVERIFY2(sameBoxes(separateSiblingSubgraphs(chart, boxes, band),
                         plainSeparate(chart, boxes, band)),
               qPrintable(QString::number(round)));
    }
  }
};

YORB_TEST(FlowBoxCorrectionsReferenceTest)
#include "FlowBoxCorrectionsReferenceTest.moc"
