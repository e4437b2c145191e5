#include "diagrams/ui/DiagramSceneWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace yorb::diagrams {

DiagramSceneWidget::DiagramSceneWidget(DiagramScenePtr scene,
                                       std::function<DiagramPaintContext()> context,
                                       QWidget* parent)
    : QWidget(parent), scene_(std::move(scene)), context_(std::move(context)) {
  setObjectName(QStringLiteral("diagramScene"));
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
}

QSize DiagramSceneWidget::sizeHint() const {
  if (!scene_) return {1, 1};
  const QSizeF s = scene_->size();
  return {std::max(1, int(std::ceil(s.width()))), std::max(1, int(std::ceil(s.height())))};
}

void DiagramSceneWidget::paintEvent(QPaintEvent* event) {
  if (!scene_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  DiagramPaintContext context = context_ ? context_() : DiagramPaintContext{};
  context.exposed = QRectF(event->rect());
  scene_->paint(&painter, context);
}

void DiagramSceneWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  pressPos_ = event->position().toPoint();
  event->accept();
}

void DiagramSceneWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  const QPoint at = event->position().toPoint();
  event->accept();
  if (rect().contains(at) && (at - pressPos_).manhattanLength() < QApplication::startDragDistance())
    Q_EMIT tapped();
}

DiagramHScrollBox::DiagramHScrollBox(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("diagramHScroll"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  content->adjustSize();
  setWidget(content);
  content->setAutoFillBackground(false);
  fitHeight();
}

int DiagramHScrollBox::wantedHeight(int width) const {
  const QWidget* content = widget();
  if (!content) return 0;
  const int bar = content->width() > width ? horizontalScrollBar()->sizeHint().height() : 0;
  return content->height() + bar;
}

void DiagramHScrollBox::fitHeight() {
  const int h = wantedHeight(width());
  if (h != height() || minimumHeight() != h) setFixedHeight(h);
}

QSize DiagramHScrollBox::sizeHint() const {
  const QWidget* content = widget();
  return {content ? content->width() : 0, wantedHeight(width())};
}

QSize DiagramHScrollBox::minimumSizeHint() const {
  return {1, wantedHeight(width())};
}

void DiagramHScrollBox::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitHeight();
}

} // namespace yorb::diagrams
