#pragma once

#include "diagrams/paint/ChatMermaidZoomController.h"
#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidGantt.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::diagrams {

// A gantt chart as a table: a header of day cells, then per section a tinted row and one row
// per task with its bar over the day grid. Every length follows the view's scale. The day grid
// has one cell per day and row, so it is painted from the row and column geometry, and a paint
// draws only the columns it is asked for.
class ChatMermaidGanttView final : public DiagramScene {
public:
  static constexpr double minScale = 0.8;
  static constexpr double maxScale = 2.2;
  static constexpr double maxViewHeight = 420.0;
  // A chart at most this much wider than the width offered is narrowed to fit it exactly.
  static constexpr double fitSlack = 8.0;

  enum class RowKind { section, task };
  struct Row {
    RowKind kind = RowKind::task;
    double top = 0; // scene coordinates, below the border
    double height = 0;
    int section = 0; // index into the model's sections
    int task = -1;   // index into the section's tasks
    DiagramTextLayout name;
    DiagramTextLayout detail; // tasks only
    QRectF bar;               // tasks only, in the row's timeline cell
    DiagramTextLayout barLabel;
  };

  ChatMermaidGanttView(std::shared_ptr<const ChatMermaidGantt> diagram, DiagramTextStyle textStyle,
                       double scale = minScale, std::optional<double> width = std::nullopt);

  QSizeF size() const override { return size_; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;
  QString accessibleDescription() const override;

  // The same chart at another scale, laid out for the same width offered.
  std::shared_ptr<const ChatMermaidGanttView> atScale(double scale) const;

  // "yyyy-MM-dd" for the axis format "%Y-%m-%d", "MM-dd" for every other.
  static QString axisPattern(const QString& axisFormat);
  // Calendar days from the chart's first date to its end's date.
  static qint64 dayCount(const ChatMermaidGantt& gantt);
  // The task's own id, or its length in days followed by "d".
  static QString barText(const ChatMermaidGanttTask& task);
  // The task's start with year, month and day, " · " and its length ("2024-03-01 · 3d").
  static QString detailText(const ChatMermaidGanttTask& task);

  const std::shared_ptr<const ChatMermaidGantt>& diagram() const { return diagram_; }
  double scale() const { return scale_; }
  std::optional<double> offeredWidth() const { return offered_; }
  qint64 totalDays() const { return totalDays_; }
  double labelWidth() const { return labelWidth_; }
  double dayWidth() const { return dayWidth_; }
  double headerHeight() const { return headerHeight_; }
  double sectionHeight() const { return sectionHeight_; }
  double taskHeight() const { return taskHeight_; }
  double contentWidth() const { return size_.width(); }
  // The height the viewer shows: the rows by their nominal heights, capped at 420.
  double viewHeight() const { return viewHeight_; }
  QDate firstDay() const { return first_; }
  // The day label of column j and the date range under the title.
  QString dayLabel(qint64 j) const;
  QString rangeText() const;
  const QList<Row>& rows() const { return rows_; }
  // The columns [first, last) that meet the horizontal span [left, right) of the scene.
  std::pair<qint64, qint64> columnsIn(double left, double right) const;

private:
  void paintHeader(QPainter* painter, const DiagramPaintContext& context, qint64 c0,
                   qint64 c1) const;
  void paintRow(QPainter* painter, const DiagramPaintContext& context, const Row& row, qint64 c0,
                qint64 c1) const;

  std::shared_ptr<const ChatMermaidGantt> diagram_;
  DiagramTextStyle textStyle_;
  double scale_ = minScale;
  std::optional<double> offered_;
  qint64 totalDays_ = 0;
  double labelWidth_ = 0, dayWidth_ = 0, headerHeight_ = 0, sectionHeight_ = 0, taskHeight_ = 0;
  double viewHeight_ = 0;
  QDate first_;
  QString pattern_;
  DiagramTextStyle dayStyle_;
  std::optional<DiagramTextLayout> title_;
  DiagramTextLayout range_;
  QList<Row> rows_;
  QSizeF size_{0, 0};
};

// The gantt chart's own zoom: its scale between 0.8 and 2.2 in steps of 0.1, published with its
// two zoom actions to the block's zoom controller.
class ChatMermaidGanttZoom {
public:
  static constexpr double step = 0.1;

  // `rescaled` runs after every step that changed the scale.
  ChatMermaidGanttZoom(ChatMermaidZoomController* controller, std::function<void()> rescaled = {});
  ~ChatMermaidGanttZoom();
  ChatMermaidGanttZoom(const ChatMermaidGanttZoom&) = delete;
  ChatMermaidGanttZoom& operator=(const ChatMermaidGanttZoom&) = delete;

  double scale() const { return scale_; }
  ChatMermaidZoomController* controller() const { return controller_; }

  // A rebuild: another controller loses the zoom actions before the current one gets them.
  void update(ChatMermaidZoomController* controller);
  void zoomBy(double delta);
  void syncZoomMetrics();
  // Takes the zoom actions back from the controller; nothing is published afterwards.
  void dispose();

private:
  QPointer<ChatMermaidZoomController> controller_;
  std::function<void()> rescaled_;
  double scale_ = ChatMermaidGanttView::minScale;
  bool disposed_ = false;
};

} // namespace yorb::diagrams
