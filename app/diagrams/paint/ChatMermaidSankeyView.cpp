#include "diagrams/paint/ChatMermaidSankeyView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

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

ChatMermaidSankeyPainter::Layout ChatMermaidSankeyPainter::layout(QSizeF size) const {
  Layout out;
  if (!diagram_ || diagram_->nodes.isEmpty() || diagram_->links.isEmpty()) return out;
  const double W = size.width(), H = size.height();
  const qsizetype n = diagram_->nodes.size();
  QHash<QString, int> index;
  for (qsizetype i = 0; i < n; ++i)
    index.insert(diagram_->nodes[i].name, int(i));
  QList<double> outSum(n, 0.0), inSum(n, 0.0);
  for (const ChatMermaidSankeyLink& link : diagram_->links) {
    const int s = index.value(link.source, -1), t = index.value(link.target, -1);
    if (s < 0 || t < 0) continue;
    outSum[s] += link.value;
    inSum[t] += link.value;
  }
  const QList<int> level = levels(*diagram_);
  const int top = level.isEmpty() ? 0 : *std::max_element(level.begin(), level.end());
  QList<QList<int>> columns(top + 1);
  QList<double> value(n);
  for (qsizetype i = 0; i < n; ++i) {
    value[i] = std::max(outSum[i], inSum[i]);
    columns[level[i]].push_back(int(i));
  }
  qsizetype most = 1;
  double largest = 0;
  for (const QList<int>& column : columns) {
    most = std::max(most, column.size());
    double total = 0;
    for (int i : column)
      total += value[i];
    largest = std::max(largest, total);
  }
  // Values that add up past the largest number have no scale to draw them at.
  if (!(largest > 0) || !std::isfinite(largest)) return out;
  const double step = top > 0 ? (W - nodeWidth) / top : 0.0;
  const double k = (H - double(most - 1) * nodeGap) / largest;
  out.levels = level;
  out.topLevel = top;
  out.scale = k;
  out.nodes.resize(n);
  for (int c = 0; c <= top; ++c) {
    const QList<int>& column = columns[c];
    double total = column.isEmpty() ? 0.0 : double(column.size() - 1) * nodeGap;
    for (int i : column)
      total += value[i] * k;
    double y = (H - total) / 2;
    for (int i : column) {
      out.nodes[i] = QRectF(c * step, y, nodeWidth, value[i] * k);
      y += value[i] * k + nodeGap;
    }
  }
  QList<double> outCursor(n), inCursor(n);
  for (qsizetype i = 0; i < n; ++i)
    outCursor[i] = inCursor[i] = out.nodes[i].top();
  for (const ChatMermaidSankeyLink& link : diagram_->links) {
    const int s = index.value(link.source, -1), t = index.value(link.target, -1);
    if (s < 0 || t < 0) continue;
    const double th = link.value * k;
    const double x1 = out.nodes[s].right(), y1 = outCursor[s];
    const double x2 = out.nodes[t].left(), y2 = inCursor[t];
    Band band;
    // A link flows right; one back to an earlier level (it closes a cycle) leaves its source to
    // the right and comes round into its target from the left.
    const double reach = level[t] > level[s] ? (x2 - x1) / 2 : std::max(nodeGap * 4, step / 2);
    const double c1 = x1 + reach, c2 = x2 - reach;
    band.path.moveTo(x1, y1);
    band.path.cubicTo(c1, y1, c2, y2, x2, y2);
    band.path.lineTo(x2, y2 + th);
    band.path.cubicTo(c2, y2 + th, c1, y1 + th, x1, y1 + th);
    band.path.closeSubpath();
    band.color = mermaidWithAlpha(nodeColor(s), 0.32);
    band.y1 = y1;
    band.y2 = y2;
    band.thickness = th;
    out.bands.push_back(std::move(band));
    outCursor[s] += th;
    inCursor[t] += th;
  }
  // A label stays in the gap beside its bar. The gap before the last column holds the labels
  // of both its sides: where two of them would meet, each gets half of it.
  const double gap = top > 0 ? step - nodeWidth : W - nodeWidth;
  const auto labelAt = [&](qsizetype i, double available) {
    const QRectF& r = out.nodes[i];
    const bool left = level[i] == top && top > 0;
    const double maxWidth = std::clamp(available - 6, 24.0, std::max(24.0, W));
    Label label{{}, mermaidOneLine(diagram_->nodes[i].name, labelStyle_, maxWidth)};
    const double x = left ? r.left() - 4 - label.text.width() : r.right() + 4;
    label.topLeft = QPointF(x, r.center().y() - label.text.height() / 2);
    return label;
  };
  for (qsizetype i = 0; i < n; ++i)
    out.labels.push_back(labelAt(i, gap));
  if (top > 0) {
    QList<bool> halved(n, false);
    for (qsizetype i = 0; i < n; ++i)
      for (qsizetype j = 0; j < n && level[i] == top - 1; ++j) {
        if (level[j] != top) continue;
        const QRectF a(out.labels[i].topLeft, out.labels[i].text.size());
        const QRectF b(out.labels[j].topLeft, out.labels[j].text.size());
        if (a.intersects(b)) halved[i] = halved[j] = true;
      }
    for (qsizetype i = 0; i < n; ++i)
      if (halved[i]) out.labels[i] = labelAt(i, gap / 2);
  }
  return out;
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
  const double natural = canvasSize.width() + 2 * inset;
  // The canvas keeps its size: a narrower block scrolls it.
  const double panelWidth = std::max(natural, mermaidOfferedWidth(width, natural));
  panel_ = QRectF(0, 0, panelWidth, canvasSize.height() + 2 * inset);
  canvas_ =
      QRectF((panelWidth - canvasSize.width()) / 2, inset, canvasSize.width(), canvasSize.height());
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
