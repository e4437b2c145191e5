#include "diagrams/paint/ChatMermaidSankeyView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace yorb::diagrams {

quint32 ChatMermaidSankeyPainter::nodeColor(int index) {
  const int n = int(mermaidSankeyPalette.size());
  return mermaidSankeyPalette[std::size_t(((index % n) + n) % n)];
}

QList<int> ChatMermaidSankeyPainter::levels(const ChatMermaidSankey& diagram) {
  const qsizetype n = diagram.nodes.size();
  QHash<QString, int> index;
  for (qsizetype i = 0; i < n; ++i)
    index.insert(diagram.nodes[i].name, int(i));
  QList<QList<int>> successors(n);
  for (const ChatMermaidSankeyLink& link : diagram.links) {
    const int s = index.value(link.source, -1), t = index.value(link.target, -1);
    if (s >= 0 && t >= 0) successors[s].push_back(t);
  }
  // A link that closes a cycle (back to a node on the current depth-first path, nodes taken in
  // order) flows backwards and gives no level; the rest form an acyclic graph, whose longest
  // paths are the levels.
  enum : char { unseen, onPath, done };
  QList<char> state(n, unseen);
  QList<QList<int>> forward(n);
  std::vector<std::pair<int, qsizetype>> stack; // node, next successor
  for (qsizetype root = 0; root < n; ++root) {
    if (state[root] != unseen) continue;
    stack.push_back({int(root), 0});
    state[root] = onPath;
    while (!stack.empty()) {
      auto& [v, next] = stack.back();
      if (next == successors[v].size()) {
        state[v] = done;
        stack.pop_back();
        continue;
      }
      const int t = successors[v][next++];
      if (state[t] == onPath) continue; // closes a cycle
      forward[v].push_back(t);
      if (state[t] == unseen) {
        state[t] = onPath;
        stack.push_back({t, 0});
      }
    }
  }
  QList<int> level(n, 0);
  for (qsizetype pass = 0; pass < n; ++pass) {
    bool raised = false;
    for (qsizetype i = 0; i < n; ++i)
      for (int t : forward[i])
        if (level[t] < level[i] + 1) {
          level[t] = level[i] + 1;
          raised = true;
        }
    if (!raised) break;
  }
  return level;
}

namespace {

// The figures a layout is built from, whatever the canvas.
struct SankeyGraph {
  QHash<QString, int> index;
  QList<int> level;
  int top = 0;
  QList<QList<int>> columns;
  QList<double> value;
  qsizetype most = 1;  // the largest column size
  double largest = 0;  // the largest column value total
  double backFlow = 0; // the value of all links that flow back
  int backLinks = 0;
};

std::optional<SankeyGraph> sankeyGraph(const ChatMermaidSankey& diagram) {
  if (diagram.nodes.isEmpty() || diagram.links.isEmpty()) return std::nullopt;
  SankeyGraph g;
  const qsizetype n = diagram.nodes.size();
  for (qsizetype i = 0; i < n; ++i)
    g.index.insert(diagram.nodes[i].name, int(i));
  QList<double> outSum(n, 0.0), inSum(n, 0.0);
  g.level = ChatMermaidSankeyPainter::levels(diagram);
  for (const ChatMermaidSankeyLink& link : diagram.links) {
    const int s = g.index.value(link.source, -1), t = g.index.value(link.target, -1);
    if (s < 0 || t < 0) continue;
    outSum[s] += link.value;
    inSum[t] += link.value;
    if (g.level[t] <= g.level[s]) {
      g.backFlow += link.value;
      ++g.backLinks;
    }
  }
  g.top = *std::max_element(g.level.begin(), g.level.end());
  g.columns.resize(g.top + 1);
  g.value.resize(n);
  for (qsizetype i = 0; i < n; ++i) {
    g.value[i] = std::max(outSum[i], inSum[i]);
    g.columns[g.level[i]].push_back(int(i));
  }
  for (const QList<int>& column : g.columns) {
    g.most = std::max(g.most, column.size());
    double total = 0;
    for (int i : column)
      total += g.value[i];
    g.largest = std::max(g.largest, total);
  }
  // Values that add up past the largest number have no scale to draw them at.
  if (!(g.largest > 0) || !std::isfinite(g.largest) || !std::isfinite(g.backFlow))
    return std::nullopt;
  return g;
}

// Room kept beside and below the nodes for the loops of links that flow back: each loop runs in
// its own lane below the nodes and turns round outside the outer columns when it starts or ends
// there.
struct LoopRoom {
  double left = 0, right = 0, below = 0;
};

constexpr double loopGap = 8.0;
constexpr double loopInner = 4.0; // the room inside a loop's turn

// How far a loop reaches out beside its node: its thickness and the room inside its turn, and
// farther for lower lanes so that loops nest.
double loopReach(double thickness, double laneDepth) {
  return loopInner + thickness + (laneDepth - loopGap);
}

LoopRoom loopRoom(const ChatMermaidSankey& diagram, const SankeyGraph& g, double k) {
  LoopRoom room;
  for (const ChatMermaidSankeyLink& link : diagram.links) {
    const int s = g.index.value(link.source, -1), t = g.index.value(link.target, -1);
    if (s < 0 || t < 0 || g.level[t] > g.level[s]) continue;
    const double th = link.value * k;
    const double reach = loopReach(th, room.below + loopGap);
    if (g.level[s] == g.top) room.right = std::max(room.right, reach);
    if (g.level[t] == 0) room.left = std::max(room.left, reach);
    room.below += loopGap + th;
  }
  return room;
}

// The scale that fits the nodes and the loops' lanes into `height`; the lanes take the back
// flow at the same scale.
double sankeyScale(const SankeyGraph& g, double height) {
  const double fixed =
      double(g.most - 1) * ChatMermaidSankeyPainter::nodeGap + double(g.backLinks) * loopGap;
  return (height - fixed) / (g.largest + g.backFlow);
}

// A quarter turn from `from` to `to` round the corner point `corner`.
void turn(QPainterPath& path, QPointF from, QPointF corner, QPointF to) {
  constexpr double kappa = 0.5523; // a cubic's best fit to a quarter circle
  path.cubicTo(from + (corner - from) * kappa, to + (corner - to) * kappa, to);
}

// The band of a loop `th` thick from the right side of a node at `source` (its top end) down to
// the lane at `lane`, along it and up into the left side of a node at `target`. Each side turns
// within `sourceReach` or `targetReach` of its node; the inner corners keep the band's thickness.
QPainterPath loopBand(QPointF source, double sourceReach, QPointF target, double targetReach,
                      double lane, double th) {
  const double xr = source.x() + sourceReach, xl = target.x() - targetReach;
  const double bottom = lane + th;
  const double rs = std::min(sourceReach, (bottom - source.y()) / 2);
  const double rt = std::min(targetReach, (bottom - target.y()) / 2);
  const double rsi = std::max(0.0, rs - th), rti = std::max(0.0, rt - th);
  const double xri = xr - th, xli = xl + th;
  const double ys = source.y() + th, yt = target.y() + th;
  QPainterPath p;
  p.moveTo(source);
  p.lineTo(xr - rs, source.y());
  turn(p, p.currentPosition(), {xr, source.y()}, {xr, source.y() + rs});
  p.lineTo(xr, bottom - rs);
  turn(p, p.currentPosition(), {xr, bottom}, {xr - rs, bottom});
  p.lineTo(xl + rt, bottom);
  turn(p, p.currentPosition(), {xl, bottom}, {xl, bottom - rt});
  p.lineTo(xl, target.y() + rt);
  turn(p, p.currentPosition(), {xl, target.y()}, {xl + rt, target.y()});
  p.lineTo(target);
  p.lineTo(target.x(), yt);
  p.lineTo(xli + rti, yt);
  turn(p, p.currentPosition(), {xli, yt}, {xli, yt + rti});
  p.lineTo(xli, lane - rti);
  turn(p, p.currentPosition(), {xli, lane}, {xli + rti, lane});
  p.lineTo(xri - rsi, lane);
  turn(p, p.currentPosition(), {xri, lane}, {xri, lane - rsi});
  p.lineTo(xri, ys + rsi);
  turn(p, p.currentPosition(), {xri, ys}, {xri - rsi, ys});
  p.lineTo(source.x(), ys);
  p.closeSubpath();
  return p;
}

} // namespace

QSizeF ChatMermaidSankeyPainter::naturalSize(QSizeF nodeArea) const {
  const std::optional<SankeyGraph> g = diagram_ ? sankeyGraph(*diagram_) : std::nullopt;
  if (!g) return nodeArea;
  const double k = (nodeArea.height() - double(g->most - 1) * nodeGap) / g->largest;
  const LoopRoom room = loopRoom(*diagram_, *g, k);
  return {nodeArea.width() + room.left + room.right, nodeArea.height() + room.below};
}

ChatMermaidSankeyPainter::Layout ChatMermaidSankeyPainter::layout(QSizeF size) const {
  Layout out;
  const std::optional<SankeyGraph> graph = diagram_ ? sankeyGraph(*diagram_) : std::nullopt;
  if (!graph) return out;
  const SankeyGraph& g = *graph;
  const double W = size.width(), H = size.height();
  const qsizetype n = diagram_->nodes.size();
  const double k = sankeyScale(g, H);
  const LoopRoom room = loopRoom(*diagram_, g, k);
  const double nodesHeight = H - room.below;
  const double step = g.top > 0 ? (W - room.left - room.right - nodeWidth) / g.top : 0.0;
  out.levels = g.level;
  out.topLevel = g.top;
  out.scale = k;
  out.nodes.resize(n);
  for (int c = 0; c <= g.top; ++c) {
    const QList<int>& column = g.columns[c];
    double total = column.isEmpty() ? 0.0 : double(column.size() - 1) * nodeGap;
    for (int i : column)
      total += g.value[i] * k;
    double y = (nodesHeight - total) / 2;
    for (int i : column) {
      out.nodes[i] = QRectF(room.left + c * step, y, nodeWidth, g.value[i] * k);
      y += g.value[i] * k + nodeGap;
    }
  }
  const double gap = g.top > 0 ? step - nodeWidth : 0.0;
  QList<double> outCursor(n), inCursor(n);
  for (qsizetype i = 0; i < n; ++i)
    outCursor[i] = inCursor[i] = out.nodes[i].top();
  double laneTop = nodesHeight + loopGap;
  for (const ChatMermaidSankeyLink& link : diagram_->links) {
    const int s = g.index.value(link.source, -1), t = g.index.value(link.target, -1);
    if (s < 0 || t < 0) continue;
    const double th = link.value * k;
    const double x1 = out.nodes[s].right(), y1 = outCursor[s];
    const double x2 = out.nodes[t].left(), y2 = inCursor[t];
    Band band;
    if (g.level[t] > g.level[s]) {
      const double m = (x1 + x2) / 2;
      band.path.moveTo(x1, y1);
      band.path.cubicTo(m, y1, m, y2, x2, y2);
      band.path.lineTo(x2, y2 + th);
      band.path.cubicTo(m, y2 + th, m, y1 + th, x1, y1 + th);
      band.path.closeSubpath();
    } else {
      // A link back against the flow leaves its source's right side, runs below the nodes in
      // its own lane and comes into its target's left side; its ends stay flush with both.
      const double reach = loopReach(th, laneTop - nodesHeight);
      // Beside an inner column the turn keeps to the gap, short of the next column's bars.
      const auto reachBeside = [&](int level, int outer) {
        return level == outer ? reach : std::max(th, std::min(reach, gap - 2));
      };
      band.path = loopBand(QPointF(x1, y1), reachBeside(g.level[s], g.top), QPointF(x2, y2),
                           reachBeside(g.level[t], 0), laneTop, th);
      band.loop = true;
      laneTop += th + loopGap;
    }
    band.color = mermaidWithAlpha(nodeColor(s), 0.32);
    band.y1 = y1;
    band.y2 = y2;
    band.thickness = th;
    out.bands.push_back(std::move(band));
    outCursor[s] += th;
    inCursor[t] += th;
  }
  out.labels = placeLabels(out, g.level, g.top, size, gap);
  return out;
}

QList<ChatMermaidSankeyPainter::Label>
ChatMermaidSankeyPainter::placeLabels(const Layout& l, const QList<int>& level, int top,
                                      QSizeF size, double gap) const {
  // A label goes beside its bar, on its usual side (the left for the last column) or else the
  // other, at the bar's middle or else at its top or bottom end, wherever it is whole and meets
  // no bar and no label placed before it; failing that, cut, at the middle of its usual side.
  enum class At { middle, top, bottom };
  const double W = size.width();
  const QRectF canvas = QRectF(QPointF(0, 0), size).adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
  const qsizetype n = l.nodes.size();
  QList<Label> labels;
  labels.reserve(n);
  const auto candidate = [&](qsizetype i, bool left, At at, double share) {
    const QRectF& r = l.nodes[i];
    const double room =
        left ? (level[i] == 0 ? r.left() : gap) : (level[i] == top ? W - r.right() : gap);
    const double maxWidth = std::clamp(room * share - 6, 24.0, std::max(24.0, W));
    Label label{{}, mermaidOneLine(diagram_->nodes[i].name, labelStyle_, maxWidth)};
    const double h = label.text.height();
    const double x = left ? r.left() - 4 - label.text.width() : r.right() + 4;
    const double y = at == At::top      ? r.top()
                     : at == At::bottom ? r.bottom() - h
                                        : r.center().y() - h / 2;
    label.topLeft = QPointF(x, y);
    return label;
  };
  const auto clear = [&](const Label& label) {
    const QRectF box(label.topLeft, label.text.size());
    if (!canvas.contains(box)) return false;
    for (const QRectF& r : l.nodes)
      if (box.intersects(r)) return false;
    for (const Label& other : labels)
      if (box.intersects(QRectF(other.topLeft, other.text.size()))) return false;
    return true;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const bool usual = level[i] == top && top > 0;
    std::optional<Label> chosen;
    for (bool left : {usual, !usual}) {
      for (At at : {At::middle, At::top, At::bottom}) {
        if (at != At::middle && !(l.nodes[i].height() > 0)) continue;
        Label label = candidate(i, left, at, 1.0);
        if (!label.text.truncated() && clear(label)) {
          chosen = std::move(label);
          break;
        }
      }
      if (chosen) break;
    }
    if (!chosen) {
      Label label = candidate(i, usual, At::middle, 1.0);
      chosen = clear(label) ? std::move(label) : candidate(i, usual, At::middle, 0.5);
    }
    labels.push_back(std::move(*chosen));
  }
  return labels;
}

void ChatMermaidSankeyPainter::paint(QPainter* painter, QSizeF size) const {
  if (!painter) return;
  const Layout l = layout(size);
  if (l.empty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const Band& band : l.bands)
    painter->fillPath(band.path, QColor::fromRgba(band.color));
  painter->setPen(Qt::NoPen);
  for (qsizetype i = 0; i < l.nodes.size(); ++i) {
    if (!(l.nodes[i].height() > 0)) continue;
    painter->setBrush(QColor::fromRgba(nodeColor(int(i))));
    painter->drawRoundedRect(l.nodes[i], 2, 2);
  }
  const quint32 ink = labelStyle_.color.value_or(mermaidInkColor);
  for (const Label& label : l.labels)
    label.text.paint(painter, label.topLeft, ink);
  painter->restore();
}

bool ChatMermaidSankeyPainter::shouldRepaint(const ChatMermaidSankeyPainter& old) const {
  return diagram_ != old.diagram_ || !(labelStyle_ == old.labelStyle_);
}

DiagramTextStyle ChatMermaidSankeyView::labelStyle(const DiagramTextStyle& textStyle) {
  return textStyle.withWeight(600).withFontSize(mermaidBaseFontSize(textStyle) - 3);
}

ChatMermaidSankeyView::ChatMermaidSankeyView(std::shared_ptr<const ChatMermaidSankey> diagram,
                                             DiagramTextStyle textStyle,
                                             std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  const QSizeF least = painter().naturalSize(canvasSize);
  const double natural = least.width() + 2 * inset;
  // The canvas never shrinks below its least size: a narrower block scrolls it.
  const double panelWidth = std::max(natural, mermaidOfferedWidth(width, natural));
  panel_ = QRectF(0, 0, panelWidth, least.height() + 2 * inset);
  canvas_ = QRectF(inset, inset, panelWidth - 2 * inset, least.height());
}

DiagramScenePtr ChatMermaidSankeyView::atWidth(double width) const {
  return std::make_shared<ChatMermaidSankeyView>(diagram_, textStyle_, width);
}

ChatMermaidSankeyPainter ChatMermaidSankeyView::painter() const {
  return ChatMermaidSankeyPainter(diagram_, labelStyle(textStyle_));
}

void ChatMermaidSankeyView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  paintMermaidChartPanel(painter, panel_, context);
  DiagramTextStyle style = labelStyle(textStyle_);
  style.color = mermaidStyleTextColor(context);
  painter->save();
  painter->translate(canvas_.topLeft());
  ChatMermaidSankeyPainter(diagram_, style).paint(painter, canvas_.size());
  painter->restore();
}

} // namespace yorb::diagrams
