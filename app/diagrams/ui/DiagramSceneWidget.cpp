/*
 * Shows a diagram scene at its own size and puts it in a box that scrolls sideways. When the scene
 * can be laid out for a width, the box measures a layout to answer height queries, and on a resize
 * it makes the layout for its new width the shown one, which also sets the widget's size.
 * Measuring leaves the painted scene untouched, so the layout system may ask about several widths
 * before settling on one.
 */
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
  shown_ = scene_;
  if (scene_) {
    const int width = int(std::ceil(scene_->size().width()));
    // Whether the scene follows the width is settled here once: a null layout means it keeps the
    // given one for good.
    if (DiagramScenePtr laid = scene_->atWidth(width)) {
      follows_ = true;
      shown_ = std::move(laid);
      shownWidth_ = width;
    }
  }
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
}

DiagramScenePtr DiagramSceneWidget::sceneAt(int width) const {
  if (!follows_) return scene_;
  width = std::max(1, width);
  if (width == shownWidth_) return shown_;
  // One measured layout is kept, so asking for 300 twice and then fitting to 300 lays the scene
  // out once. A null result is not remembered and is asked for again.
  if (width != measuredWidth_ || !measured_) {
    measured_ = scene_->atWidth(width);
    measuredWidth_ = width;
  }
  return measured_;
}

void DiagramSceneWidget::fitWidth(int width) {
  if (!follows_ || std::max(1, width) == shownWidth_) return;
  DiagramScenePtr next = sceneAt(width);
  // Without a layout for this width the previous one stays on show.
  if (!next) return;
  shown_ = std::move(next);
  shownWidth_ = std::max(1, width);
  // sizeHint reads shown_, so the new scene must be in place before this; the signal comes last,
  // when the size matches too.
  setFixedSize(sizeHint());
  update();
  Q_EMIT shownSceneChanged(shown_);
}

QSize DiagramSceneWidget::sizeHint() const {
  if (!shown_) return {1, 1};
  const QSizeF s = shown_->size();
  return {std::max(1, int(std::ceil(s.width()))), std::max(1, int(std::ceil(s.height())))};
}

void DiagramSceneWidget::paintEvent(QPaintEvent* event) {
  if (!shown_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  DiagramPaintContext context = context_ ? context_() : DiagramPaintContext{};
  // The exposed area is set for each paint and replaces whatever the callback put there.
  context.exposed = QRectF(event->rect());
  shown_->paint(&painter, context);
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
  // Only the press and release points are compared: with a threshold of 10, a release 6 right and
  // 3 down still taps, while 6 and 4 does not.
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
  // The box does not resize its content, so the content needs its size before it goes in.
  content->adjustSize();
  setWidget(content);
  // Must follow setWidget, which turns the content's background filling on and takes ownership of
  // it.
  content->setAutoFillBackground(false);
  fitHeight();
}

DiagramSceneWidget* DiagramHScrollBox::followingContent() const {
  auto* scene = qobject_cast<DiagramSceneWidget*>(widget());
  return scene && scene->followsWidth() ? scene : nullptr;
}

int DiagramHScrollBox::wantedHeight(int width) const {
  const QWidget* content = widget();
  if (!content) return 0;
  QSize size = content->size();
  if (const DiagramSceneWidget* following = followingContent()) {
    const DiagramScenePtr scene = following->sceneAt(width);
    if (scene)
      size = QSize(int(std::ceil(scene->size().width())), int(std::ceil(scene->size().height())));
  }
  // Content 500 wide and 200 high in a box of 400 with a bar 14 high wants 214; content exactly
  // 400 wide needs no bar and wants 200.
  const int bar = size.width() > width ? horizontalScrollBar()->sizeHint().height() : 0;
  return size.height() + bar;
}

bool DiagramHScrollBox::hasHeightForWidth() const {
  return followingContent() != nullptr;
}

int DiagramHScrollBox::heightForWidth(int width) const {
  if (!followingContent()) return QScrollArea::heightForWidth(width);
  return wantedHeight(width);
}

void DiagramHScrollBox::fitHeight() {
  if (DiagramSceneWidget* following = followingContent()) {
    // The height is the one for the width, which the layout asks for; tell it when it changed.
    following->fitWidth(width());
    if (wantedHeight(width()) != height()) updateGeometry();
    return;
  }
  const int h = wantedHeight(width());
  // The minimum is checked as well because the height may already match without being fixed.
  // Setting the height can bring another resize and so another call here, which ends once both
  // agree.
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
