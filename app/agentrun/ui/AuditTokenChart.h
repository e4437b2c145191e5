#pragma once

// The token chart of the audit report: one slot per loaded span with its input and output bars,
// scrolling sideways, zoomed by 1.35 per step, with a legend whose toggles hide either series and
// a tap on a slot that opens its span. The chart view paints only the slots in view, so a scroll
// repaints and builds nothing. Its settings live in a model the report keeps across rebuilds.

#include "agentrun/AuditViewRules.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QWidget>

#include <functional>

class QLabel;

namespace yorb::agentrun {

// The scrolling chart itself ("audit-token-timeline-chart").
class AuditTokenChartView : public QAbstractScrollArea {
  Q_OBJECT
public:
  AuditTokenChartView(AuditTokenChartModel* model, QWidget* parent = nullptr);

  void setUsages(QList<AuditSpanUsage> usages);
  const QList<AuditSpanUsage>& usages() const { return usages_; }
  // Lays the chart out again for the model's settings and the view's width.
  void relayout();
  double scrollOffset() const;
  void scrollToOffset(double offset);
  double maxScrollOffset() const;
  // Painted slots of the last paint (for checks that only visible slots are drawn).
  AuditSlotRange lastPaintedSlots() const { return lastPainted_; }
  int paintCount() const { return paints_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  void slotTapped(int index);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  void drawLabel(QPainter& p, const QString& text, QPointF at, bool rightAligned) const;

  AuditTokenChartModel* model_;
  QList<AuditSpanUsage> usages_;
  AuditSlotRange lastPainted_;
  int paints_ = 0;
};

// A legend toggle: the series' dot and name, drawn selected while the series is shown.
class AuditLegendToggle : public QAbstractButton {
  Q_OBJECT
public:
  AuditLegendToggle(const QColor& color, const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor color_;
};

// The panel: legend and buttons, the chart, and the no-usage note.
class AuditTokenChart : public QWidget {
  Q_OBJECT
public:
  AuditTokenChart(AuditTokenChartModel* model, std::function<void(int)> openSpan,
                  QWidget* parent = nullptr);

  void setSpans(const QList<json::Json>& spans);
  AuditTokenChartView* view() const { return view_; }
  QAbstractButton* inputToggle() const { return input_; }
  QAbstractButton* outputToggle() const { return output_; }
  QAbstractButton* zoomInButton() const { return zoomIn_; }
  QAbstractButton* zoomOutButton() const { return zoomOut_; }
  QAbstractButton* fitAllButton() const { return fit_; }
  QLabel* noUsageNote() const { return noUsage_; }

  void zoom(double factor);
  void fitAll();

private:
  void follow();

  AuditTokenChartModel* model_;
  std::function<void(int)> openSpan_;
  AuditTokenChartView* view_;
  AuditLegendToggle* input_;
  AuditLegendToggle* output_;
  QAbstractButton* zoomIn_;
  QAbstractButton* zoomOut_;
  QAbstractButton* fit_;
  QLabel* noUsage_;
  QWidget* noUsageGap_;
};

// The green of the output series.
inline const QColor kAuditOutputColor = QColor(0x22, 0xA0, 0x6B);

// The vertical line and dot beside a span row.
void paintAuditTimelineConnector(QPainter& p, QSizeF size, const QColor& color, bool first,
                                 bool last);

} // namespace yorb::agentrun
