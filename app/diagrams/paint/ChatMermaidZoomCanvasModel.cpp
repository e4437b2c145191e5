/*
 * Keeps the scale and offset of a diagram shown in a zoomable viewport, where a content point p
 * appears at offset + p × scale. The free functions do the arithmetic without state, and the model
 * applies them to its view. The model ignores zooming and panning until layout has set a viewport.
 * layout fits the content again unless the user has adjusted the view and neither size has
 * changed. Changes of scale or limits go to the controller, and user changes then also call the
 * changed callback.
 */
#include "diagrams/paint/ChatMermaidZoomCanvasModel.h"

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

namespace {

constexpr double kEpsilon = 0.001;

// An empty a never matches, so resetting the stored fit sizes forces a new fit.
bool sameSize(const std::optional<QSizeF>& a, QSizeF b) {
  return a && std::abs(a->width() - b.width()) <= kEpsilon &&
         std::abs(a->height() - b.height()) <= kEpsilon;
}

// The margin is in content units and scales along. A viewport of 300, content of 500, scale 1 and
// margin 20 allow offsets from -220 to 20. Content of 100 fits, which swaps the bounds to 20 and
// 180, so min and max put them in order for clamp.
double clampAxis(double offset, double viewport, double content, double scale, double margin) {
  const double a = margin * scale;
  const double b = viewport - (content + margin) * scale;
  return std::clamp(offset, std::min(a, b), std::max(a, b));
}

} // namespace

QSizeF chatMermaidViewportSize(double availableWidth, double contentWidth, double viewportHeight) {
  // An unbounded width falls back to the content's own width. Both sides stay at least 1.
  const double width = std::isfinite(availableWidth) ? availableWidth : contentWidth;
  return {std::max(1.0, std::isfinite(width) ? width : 1.0),
          std::max(1.0, std::isfinite(viewportHeight) ? viewportHeight : 1.0)};
}

ChatMermaidZoomFit fitChatMermaidZoom(QSizeF viewport, QSizeF content, double minScale,
                                      double maxScale, double readableScale) {
  const double top = std::max(0.01, maxScale);
  // The cap of 1 means fitting shrinks but never enlarges. Content of 600 by 400 in 300 by 200
  // gives 0.5.
  double s = std::min({viewport.width() / std::max(1.0, content.width()),
                       viewport.height() / std::max(1.0, content.height()), 1.0});
  s = std::clamp(s, 0.01, top);
  ChatMermaidZoomFit fit;
  // Taken before the scale is raised, so the user can still zoom out until the whole content
  // shows.
  fit.effectiveMinScale = std::min(minScale, s);
  const double readable = std::clamp(std::min(readableScale, 1.0), 0.01, top);
  const bool raised = s < readable - kEpsilon;
  if (raised) s = readable;
  fit.view.scale = s;
  // Centred; raised to the readable scale, an axis the content overflows shows its start.
  const auto axis = [raised](double view, double length) {
    // With a readable scale of 0.8, the content above becomes 480 by 320, overflows both axes and
    // starts at 0, 0.
    return raised && length > view + kEpsilon ? 0.0 : (view - length) / 2;
  };
  fit.view.offset = QPointF(axis(viewport.width(), content.width() * s),
                            axis(viewport.height(), content.height() * s));
  return fit;
}

std::optional<ChatMermaidZoomView> stepChatMermaidZoom(const ChatMermaidZoomView& view, double step,
                                                       QSizeF viewport, double minScale,
                                                       double maxScale) {
  const double a = view.scale;
  const double target = std::clamp(a + step, minScale, std::max(minScale, maxScale));
  if (std::abs(target - a) < kEpsilon || !(a > 0)) return std::nullopt;
  const double hx = viewport.width() / 2;
  const double hy = viewport.height() / 2;
  ChatMermaidZoomView next;
  next.scale = target;
  next.offset =
      QPointF(hx - (hx - view.offset.x()) / a * target, hy - (hy - view.offset.y()) / a * target);
  return next;
}

// Finds the content point under the anchor, then picks the offset that puts it back there at the
// new scale. A factor that is zero, negative or NaN leaves the view alone.
ChatMermaidZoomView zoomChatMermaidAt(const ChatMermaidZoomView& view, double factor,
                                      QPointF anchor, double minScale, double maxScale) {
  if (!(view.scale > 0) || !(factor > 0)) return view;
  const double target = std::clamp(view.scale * factor, minScale, std::max(minScale, maxScale));
  const QPointF content = (anchor - view.offset) / view.scale;
  return {target, anchor - content * target};
}

ChatMermaidZoomView clampChatMermaidPan(const ChatMermaidZoomView& view, QSizeF viewport,
                                        QSizeF content, double margin) {
  ChatMermaidZoomView v = view;
  v.offset.setX(clampAxis(v.offset.x(), viewport.width(), content.width(), v.scale, margin));
  v.offset.setY(clampAxis(v.offset.y(), viewport.height(), content.height(), v.scale, margin));
  return v;
}

// Qt reports 120 for one usual wheel notch, so a notch up multiplies by 1.1 and a notch down
// divides by it, which cancel out.
double chatMermaidWheelFactor(double angleDeltaY) {
  return std::pow(1.1, angleDeltaY / 120.0);
}

ChatMermaidZoomCanvasModel::ChatMermaidZoomCanvasModel(ChatMermaidZoomController* controller,
                                                       ChatMermaidZoomSettings settings,
                                                       std::function<void()> changed)
    : controller_(controller), settings_(settings), changed_(std::move(changed)),
      effectiveMinScale_(settings.minScale) {
  syncZoomMetrics();
}

ChatMermaidZoomCanvasModel::~ChatMermaidZoomCanvasModel() {
  // The controller holds callbacks that capture this object, so they must go before it does.
  if (controller_) controller_->clearZoomActions();
}

void ChatMermaidZoomCanvasModel::update(ChatMermaidZoomController* controller,
                                        const ChatMermaidZoomSettings& settings) {
  if (controller != controller_) {
    // The old controller would otherwise keep callbacks into this model.
    if (controller_) controller_->clearZoomActions();
    controller_ = controller;
  }
  // New settings drop the user's adjustment and the stored fit. The view itself changes only at
  // the next layout.
  if (!(settings == settings_)) {
    settings_ = settings;
    userAdjusted_ = false;
    fitViewport_.reset();
    fitContent_.reset();
    effectiveMinScale_ = settings.minScale;
  }
  syncZoomMetrics();
}

void ChatMermaidZoomCanvasModel::layout(double availableWidth) {
  const QSizeF viewport = chatMermaidViewportSize(availableWidth, settings_.contentSize.width(),
                                                  settings_.viewportHeight);
  viewport_ = viewport;
  // Keeps the user's view across repeated layouts; a change of viewport or content size fits again
  // even after an adjustment.
  if (userAdjusted_ && sameSize(fitViewport_, viewport) &&
      sameSize(fitContent_, settings_.contentSize))
    return;
  const ChatMermaidZoomFit fit =
      fitChatMermaidZoom(viewport, settings_.contentSize, settings_.minScale, settings_.maxScale,
                         settings_.readableScale);
  view_ = fit.view;
  effectiveMinScale_ = fit.effectiveMinScale;
  fitViewport_ = viewport;
  fitContent_ = settings_.contentSize;
  syncZoomMetrics();
}

void ChatMermaidZoomCanvasModel::stepZoom(double step) {
  if (!viewport_) return;
  const auto next =
      stepChatMermaidZoom(view_, step, *viewport_, effectiveMinScale_, settings_.maxScale);
  if (!next) return;
  view_ = *next;
  userAdjusted_ = true;
  syncZoomMetrics();
  changed();
}

// panBy does not set this flag itself, so without this call the next layout could undo a drag.
void ChatMermaidZoomCanvasModel::beginGesture() {
  userAdjusted_ = true;
}

void ChatMermaidZoomCanvasModel::panBy(QPointF delta) {
  if (!viewport_) return;
  ChatMermaidZoomView next = view_;
  next.offset += delta;
  next = clampChatMermaidPan(next, *viewport_, settings_.contentSize, boundaryMargin);
  // A pan already stopped at its limit triggers no update.
  if (next == view_) return;
  view_ = next;
  syncZoomMetrics();
  changed();
}

void ChatMermaidZoomCanvasModel::wheel(double angleDeltaY, QPointF anchor) {
  if (!viewport_) return;
  userAdjusted_ = true;
  ChatMermaidZoomView next = zoomChatMermaidAt(view_, chatMermaidWheelFactor(angleDeltaY), anchor,
                                               effectiveMinScale_, settings_.maxScale);
  // Near the edges the clamp wins over the anchor, so the point under the pointer may shift.
  next = clampChatMermaidPan(next, *viewport_, settings_.contentSize, boundaryMargin);
  if (next == view_) return;
  view_ = next;
  syncZoomMetrics();
  changed();
}

// Has to run after each change of scale, limits or controller, as the controller is handed these
// values and does not read them from the model here.
void ChatMermaidZoomCanvasModel::syncZoomMetrics() {
  if (!controller_) return;
  controller_->updateMetrics([this] { zoomIn(); }, [this] { zoomOut(); }, view_.scale,
                             settings_.maxScale, effectiveMinScale_);
}

void ChatMermaidZoomCanvasModel::changed() {
  if (changed_) changed_();
}

} // namespace yorb::diagrams
