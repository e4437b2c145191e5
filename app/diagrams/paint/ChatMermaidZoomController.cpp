/*
 * Keeps the zoom values and actions a canvas last published and tells listeners about them through
 * changed(). Both setters end in scheduleNotify, which emits at once or, while a frame scope is
 * open on the calling thread, queues one emission for later. After dispose the setters still
 * store, but nothing is emitted.
 */
#include "diagrams/paint/ChatMermaidZoomController.h"

#include <QMetaObject>

#include <cmath>

namespace yorb::diagrams {

namespace {
thread_local int frameDepth = 0;
constexpr double kMetricEpsilon = 0.001;
} // namespace

ChatMermaidFrameScope::ChatMermaidFrameScope() {
  ++frameDepth;
}
ChatMermaidFrameScope::~ChatMermaidFrameScope() {
  --frameDepth;
}
bool ChatMermaidFrameScope::active() {
  return frameDepth > 0;
}

ChatMermaidZoomController::ChatMermaidZoomController(QObject* parent) : QObject(parent) {}

void ChatMermaidZoomController::updateMetrics(Action zoomIn, Action zoomOut, double scale,
                                              double maxScale, double minScale) {
  // Compared before the fields are overwritten. Two std::function objects cannot be compared, so
  // replacing one set action with another does not notify by itself.
  const bool change = !zoomIn_ || !zoomOut_ || std::abs(scale - scale_) >= kMetricEpsilon ||
                      std::abs(minScale - minScale_) >= kMetricEpsilon ||
                      std::abs(maxScale - maxScale_) >= kMetricEpsilon;
  zoomIn_ = std::move(zoomIn);
  zoomOut_ = std::move(zoomOut);
  scale_ = scale;
  maxScale_ = maxScale;
  minScale_ = minScale;
  if (change) scheduleNotify();
}

void ChatMermaidZoomController::clearZoomActions() {
  if (!zoomIn_ || !zoomOut_) return;
  zoomIn_ = nullptr;
  zoomOut_ = nullptr;
  scheduleNotify();
}

void ChatMermaidZoomController::scheduleNotify() {
  if (disposed_) return;
  if (!ChatMermaidFrameScope::active()) {
    Q_EMIT changed();
    return;
  }
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before emitting, so a listener that causes another notification inside a frame
        // can queue it.
        pending_ = false;
        if (!disposed_) Q_EMIT changed();
      },
      Qt::QueuedConnection);
}

void ChatMermaidZoomController::dispose() {
  disposed_ = true;
  disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace yorb::diagrams
