#include "chat/ui/ChatListScrollSurface.h"

#include "chat/ChatController.h"
#include "chat/ChatViewportDelegate.h"
#include "chat/ui/ChatMessageListView.h"

#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

namespace yorb::chat {

namespace {

QEasingCurve easeOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return curve;
}

bool isScrollKey(int key) {
  switch (key) {
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Home:
  case Qt::Key_End:
    return true;
  default:
    return false;
  }
}

} // namespace

ChatListScrollSurface::ChatListScrollSurface(ChatController& controller, ChatMessageListView* list)
    : QObject(list), c_(&controller), list_(list) {
  QScrollBar* bar = list_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this] {
    if (c_ && !c_->isClosed()) c_->viewport().onScroll();
  });
  connect(bar, &QScrollBar::rangeChanged, this, [this] { onRangeChanged(); });
  connect(bar, &QScrollBar::sliderMoved, this, [this] {
    if (c_ && !c_->isClosed()) c_->viewport().onUserDragUpdate();
  });
  connect(bar, &QScrollBar::sliderReleased, this, [this] {
    if (!c_ || c_->isClosed()) return;
    c_->viewport().onUserDragEnd();
    c_->viewport().onUserScrollIdle();
  });
  viewport_ = list_->viewport();
  viewport_->installEventFilter(this);
  list_->installEventFilter(this);
  bar->installEventFilter(this);
  c_->viewport().attachSurface(this);
  endSeen_ = maxScrollExtent();
  holdEndIfFollowing();
}

ChatListScrollSurface::~ChatListScrollSurface() {
  if (c_) c_->viewport().detachSurface(this);
}

bool ChatListScrollSurface::hasPosition() const {
  return list_->viewport()->height() > 0;
}

double ChatListScrollSurface::pixels() const {
  return list_->verticalScrollBar()->value();
}

double ChatListScrollSurface::minScrollExtent() const {
  return list_->verticalScrollBar()->minimum();
}

double ChatListScrollSurface::maxScrollExtent() const {
  return list_->verticalScrollBar()->maximum();
}

double ChatListScrollSurface::viewportHeight() const {
  return list_->viewport()->height();
}

std::optional<ChatViewportBox> ChatListScrollSurface::rowBox(const QString& identityKey) const {
  const std::optional<QRect> extent = list_->messageRowExtent(identityKey);
  if (!extent) return std::nullopt;
  return ChatViewportBox{extent->top() - pixels(), double(extent->height())};
}

std::optional<ChatViewportBox> ChatListScrollSurface::inputBox(const QString& elementKey) const {
  // A card in a row tags its parts with the keys it registered.
  if (elementKey.isEmpty()) return std::nullopt;
  QWidget* viewport = list_->viewport();
  const QList<QWidget*> widgets = viewport->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (!w->isVisible() || w->property("chatCardElementKey").toString() != elementKey) continue;
    const QPoint at = w->mapTo(viewport, QPoint(0, 0));
    return ChatViewportBox{double(at.y()), double(w->height())};
  }
  return std::nullopt;
}

void ChatListScrollSurface::stopAnimation() {
  if (!animation_) return;
  QVariantAnimation* animation = std::exchange(animation_, nullptr);
  std::function<void(bool)> done = std::exchange(animationDone_, nullptr);
  animation->stop();
  animation->deleteLater();
  if (done) done(false);
}

bool ChatListScrollSurface::jumpTo(double target, QString* error) {
  if (!hasPosition()) {
    if (error) *error = QStringLiteral("the list is not laid out");
    return false;
  }
  stopAnimation();
  list_->verticalScrollBar()->setValue(int(std::lround(target)));
  return true;
}

bool ChatListScrollSurface::animateTo(double target, int durationMs, std::function<void(bool)> done,
                                      QString* error) {
  if (!hasPosition()) {
    if (error) *error = QStringLiteral("the list is not laid out");
    return false;
  }
  stopAnimation();
  animation_ = new QVariantAnimation(this);
  animation_->setStartValue(pixels());
  animation_->setEndValue(target);
  animation_->setDuration(durationMs);
  animation_->setEasingCurve(easeOut());
  animationDone_ = std::move(done);
  QVariantAnimation* animation = animation_;
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    list_->verticalScrollBar()->setValue(int(std::lround(value.toDouble())));
  });
  connect(animation, &QVariantAnimation::finished, this, [this, animation] {
    if (animation_ != animation) return;
    animation_ = nullptr;
    std::function<void(bool)> finished = std::exchange(animationDone_, nullptr);
    animation->deleteLater();
    if (finished) finished(true);
  });
  animation->start();
  return true;
}

void ChatListScrollSurface::onRangeChanged() {
  if (!c_ || c_->isClosed()) return;
  // Whether the list stood at its end is read before anything moves it for the new range.
  const bool stoodAtEnd = endSeen_ - pixels() <= 4;
  endSeen_ = maxScrollExtent();
  c_->viewport().onScrollMetricsChanged(maxScrollExtent(), pixels());
  holdEndIfFollowing(stoodAtEnd);
}

// The list lays out at once, so a list that follows its end is held there in the same turn
// instead of showing the old position for a frame. A pinned list that no longer stood at its end
// was moved by the user before the viewport heard of it (a wheel is told after the list moves):
// the viewport's own anchor keeps the reader's row then, and the end is not forced on it.
void ChatListScrollSurface::holdEndIfFollowing(bool stoodAtEnd) {
  if (!c_ || c_->isClosed() || !hasPosition() || animation_) return;
  ChatViewportDelegate& viewport = c_->viewport();
  if (!(viewport.isInitialStick() || (viewport.isPinnedToBottom() && stoodAtEnd)) ||
      viewport.isBusy())
    return;
  if (std::abs(maxScrollExtent() - pixels()) < 1) return;
  jumpTo(maxScrollExtent(), nullptr);
}

bool ChatListScrollSurface::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Wheel && type != QEvent::KeyPress && type != QEvent::MouseMove) return false;
  if (!c_ || c_->isClosed()) return false;
  QScrollBar* bar = list_->verticalScrollBar();
  const bool wheel = watched == viewport_ && type == QEvent::Wheel;
  const bool key = watched == list_ && type == QEvent::KeyPress &&
                   isScrollKey(static_cast<QKeyEvent*>(event)->key());
  const bool drag = watched == bar && type == QEvent::MouseMove && bar->isSliderDown();
  if (!wheel && !key && !drag) return false;
  if (!drag) {
    stopAnimation();
    c_->viewport().onWheelIntent();
  }
  // After the list has moved for the event. A list already at its edge does not move, so it
  // reports no scroll of its own: the edge's page is asked for here instead.
  const int before = bar->value();
  QMetaObject::invokeMethod(
      this,
      [this, before, drag] {
        if (!c_ || c_->isClosed()) return;
        if (!drag) c_->viewport().onWheelScroll();
        if (!c_->isClosed() && list_->verticalScrollBar()->value() == before)
          c_->viewport().onScroll();
      },
      Qt::QueuedConnection);
  return false;
}

} // namespace yorb::chat
