/*
 * Shows a gantt chart in a fixed-height box with two separate scrolls: a QScrollArea moves the
 * rows, while a bar outside it shifts the painted columns. When the viewport's width or the zoom
 * changes, relayout builds a new scene and derives the canvas height, the bar's range and the
 * viewer's own height from its size, then emits the scene. The canvas keeps no layout: at each
 * paint it reads the viewer's current scene and the bar's value, so sideways scrolling costs a
 * repaint only.
 */
#include "diagrams/ui/ChatMermaidGanttViewer.h"

#include "diagrams/paint/MermaidColors.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace yorb::diagrams {

namespace {

// The sideways bar: track and thumb always drawn, fully rounded, in the block's text colour so
// it reads on a light and a dark message alike.
class ChatMermaidGanttScrollBar : public QScrollBar {
public:
  ChatMermaidGanttScrollBar(std::function<DiagramPaintContext()> context, QWidget* parent)
      : QScrollBar(Qt::Horizontal, parent), context_(std::move(context)) {
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const DiagramPaintContext context = context_ ? context_() : DiagramPaintContext{};
    const quint32 ink = mermaidTextColor(context.textColor);
    QStyleOptionSlider option;
    initStyleOption(&option);
    QRectF thumb =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // With nothing to scroll, the thumb fills the track. Otherwise only its horizontal extent
    // comes from the style; top and height are the bar's own, so r rounds both ends fully.
    if (maximum() <= minimum()) thumb = rect();
    thumb.setTop(0);
    thumb.setHeight(height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    p.setBrush(QColor::fromRgba(mermaidWithAlpha(ink, 0.08)));
    p.drawRoundedRect(QRectF(rect()), r, r);
    p.setBrush(QColor::fromRgba(mermaidWithAlpha(ink, 0.36)));
    p.drawRoundedRect(thumb, r, r);
  }

private:
  std::function<DiagramPaintContext()> context_;
};

} // namespace

// The strip that paints the chart, moved sideways by the viewer's scroll bar; only the columns
// it shows are painted.
class ChatMermaidGanttCanvas : public QWidget {
public:
  ChatMermaidGanttCanvas(ChatMermaidGanttViewer* viewer, QScrollBar* bar,
                         std::function<DiagramPaintContext()> context, QWidget* parent)
      : QWidget(parent), viewer_(viewer), bar_(bar), context_(std::move(context)) {
    setObjectName(QStringLiteral("ganttCanvas"));
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    const auto& scene = viewer_->scene();
    if (!scene) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double dx = bar_->value();
    painter.translate(-dx, 0);
    DiagramPaintContext context = context_ ? context_() : DiagramPaintContext{};
    // The painter is shifted left by dx, so the exposed area is shifted right to be in chart
    // coordinates: with the bar at 250, a dirty area from x 0 to 400 asks for 250 to 650.
    context.exposed = QRectF(event->rect()).translated(dx, 0);
    scene->paint(&painter, context);
  }
  void wheelEvent(QWheelEvent* event) override {
    const QPoint d = event->angleDelta();
    const int sideways = d.x() != 0 ? d.x() : (event->modifiers() & Qt::ShiftModifier ? d.y() : 0);
    // An upright turn, or a chart that fits, is ignored so that the event goes on to the parents,
    // where the scroll area can move the rows.
    if (sideways == 0 || bar_->maximum() == 0) return event->ignore();
    // A notch of 120 makes three single steps: with a step of 15, 120 * 15 / 40 = 45 pixels. A
    // positive delta moves back towards the start.
    bar_->setValue(bar_->value() - sideways * bar_->singleStep() / 40);
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressPos_ = event->position().toPoint();
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    const QPoint at = event->position().toPoint();
    event->accept();
    // The release must lie inside the canvas and closer to the press than the drag distance,
    // measured as horizontal plus vertical movement.
    if (rect().contains(at) &&
        (at - pressPos_).manhattanLength() < QApplication::startDragDistance())
      Q_EMIT viewer_->tapped();
  }

private:
  ChatMermaidGanttViewer* viewer_;
  QScrollBar* bar_;
  std::function<DiagramPaintContext()> context_;
  QPoint pressPos_;
  bool pressed_ = false;
};

ChatMermaidGanttViewer::ChatMermaidGanttViewer(std::shared_ptr<const ChatMermaidGantt> diagram,
                                               DiagramTextStyle textStyle,
                                               ChatMermaidZoomController* controller,
                                               std::function<DiagramPaintContext()> context,
                                               QWidget* parent)
    : QWidget(parent), diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  setObjectName(QStringLiteral("ganttViewer"));
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // Keeps scene_ set while the children are built; the relayout at the end replaces it.
  scene_ = std::make_shared<ChatMermaidGanttView>(diagram_, textStyle_);

  // The sideways bar stays under the box, so it is in view however far the rows are scrolled.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(barGap);
  vArea_ = new QScrollArea(this);
  vArea_->setObjectName(QStringLiteral("ganttVertical"));
  vArea_->setFrameShape(QFrame::NoFrame);
  vArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  vArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  vArea_->setWidgetResizable(true);
  vArea_->viewport()->setAutoFillBackground(false);
  vArea_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  outer->addWidget(vArea_, 1);
  // The bar gets a copy of context, because the canvas below takes the original by move.
  hBar_ = new ChatMermaidGanttScrollBar(context, this);
  hBar_->setObjectName(QStringLiteral("ganttScrollBar"));
  hBar_->setFixedHeight(barThickness);
  outer->addWidget(hBar_);

  auto* host = new QWidget;
  host->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 0);
  canvas_ = new ChatMermaidGanttCanvas(this, hBar_, std::move(context), host);
  column->addWidget(canvas_);
  // The host is stretched to the viewport's height, so the stretch takes what the fixed-height
  // canvas leaves free and holds the chart at the top.
  column->addStretch(1);
  vArea_->setWidget(host);
  vArea_->viewport()->installEventFilter(this);
  connect(hBar_, &QScrollBar::valueChanged, canvas_, qOverload<>(&QWidget::update));
  // zoom_ has to exist before the first relayout, which reads its scale. The callback forces the
  // layout because a zoom step can leave the width unchanged.
  zoom_ = std::make_unique<ChatMermaidGanttZoom>(controller, [this] { relayout(true); });
  relayout(true);
}

ChatMermaidGanttViewer::~ChatMermaidGanttViewer() {
  zoom_->dispose();
}

QWidget* ChatMermaidGanttViewer::canvas() const {
  return canvas_;
}

void ChatMermaidGanttViewer::setZoomController(ChatMermaidZoomController* controller) {
  zoom_->update(controller);
}

QSize ChatMermaidGanttViewer::sizeHint() const {
  return {int(std::ceil(scene_->contentWidth())), height()};
}

QSize ChatMermaidGanttViewer::minimumSizeHint() const {
  return {1, height()};
}

bool ChatMermaidGanttViewer::eventFilter(QObject* watched, QEvent* event) {
  // A resize of the viewport, not of the viewer, is what counts: the vertical bar appearing or
  // going also changes the width left for the chart.
  if (watched == vArea_->viewport() && event->type() == QEvent::Resize) relayout(false);
  return QWidget::eventFilter(watched, event);
}

void ChatMermaidGanttViewer::relayout(bool force) {
  const int width = vArea_->viewport()->width();
  // Changes of height alone stop here, including those that setFixedHeight below causes, so a
  // layout does not set off another at the same width.
  if (!force && width == laidWidth_) return;
  laidWidth_ = width;
  // A width of 0 or 1 is taken as not laid out yet: the scene then gets no offered width and the
  // bar no range.
  const std::optional<double> offered = width > 1 ? std::optional<double>(width) : std::nullopt;
  scene_ = std::make_shared<ChatMermaidGanttView>(diagram_, textStyle_, zoom_->scale(), offered);
  const QSizeF size = scene_->size();
  canvas_->setFixedHeight(std::max(1, int(std::ceil(size.height()))));
  // The 0.01 absorbs rounding: a chart 600.005 wide in 600 pixels gives 0, while 640.3 gives 41.
  const int overflow = std::max(0, int(std::ceil(size.width() - width - 0.01)));
  // setRange clamps the bar's value, so the offset is kept as far as the new chart reaches.
  hBar_->setRange(0, offered ? overflow : 0);
  hBar_->setPageStep(std::max(1, width));
  hBar_->setSingleStep(std::max(1, int(scene_->dayWidth() / 2)));
  const int wanted = int(std::ceil(size.height())) + barGap + barThickness;
  // Rows 300 high give 300 + 4 + 8 = 312; taller ones stop at maxViewHeight and scroll vertically.
  setFixedHeight(std::min(int(ChatMermaidGanttView::maxViewHeight), wanted));
  canvas_->update();
  Q_EMIT sceneChanged(scene_);
}

} // namespace yorb::diagrams
