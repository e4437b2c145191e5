#pragma once

#include "diagrams/ui/DiagramSceneWidget.h"

#include <QList>

class QVariantAnimation;

namespace yorb::diagrams {

class ChatMermaidXyChartView;

// The XY chart as the chat shows it: the chart box scrolls sideways under its bar (dragged,
// clicked or turned with a sideways wheel), pointing at a bar shows its category and value, and
// new values animate from the old bars over 150 ms.
class ChatMermaidXyChartWidget : public DiagramSceneWidget {
  Q_OBJECT
public:
  ChatMermaidXyChartWidget(DiagramScenePtr scene, std::function<DiagramPaintContext()> context,
                           QWidget* parent = nullptr);

  const ChatMermaidXyChartView* chart() const;
  double scroll() const { return scroll_; }
  void setScroll(double scroll);
  // The bars as painted now (mid-animation, between the old values and the new).
  const QList<double>& shownValues() const { return shown_; }
  QVariantAnimation* animation() const { return animation_; }
  // The tooltip's rich text for bar `i`.
  QString tooltipHtml(int i) const;
  // Shows the bars of `scene` (a chart of the same block laid out again), animating to them
  // when its values differ.
  void showChart(const DiagramScenePtr& scene);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  std::function<DiagramPaintContext()> context_;
  QList<double> from_;
  QList<double> to_;
  QList<double> shown_;
  double scroll_ = 0;
  bool dragging_ = false;
  double dragOffset_ = 0;
  int hovered_ = -1;
  QVariantAnimation* animation_ = nullptr;
};

} // namespace yorb::diagrams
