#pragma once

#include "diagrams/paint/ChatMermaidZoomController.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <optional>

namespace yorb::diagrams {

// The view of a zoom canvas: a translation followed by a uniform scale.
struct ChatMermaidZoomView {
  double scale = 1.0;
  QPointF offset;
  QTransform transform() const { return QTransform(scale, 0, 0, scale, offset.x(), offset.y()); }
  bool operator==(const ChatMermaidZoomView&) const = default;
};

struct ChatMermaidZoomSettings {
  double viewportHeight = 1.0;
  QSizeF contentSize;
  double minScale = 1.0;
  double maxScale = 1.0;
  // The least scale the view opens at, so that text reads; 0: the whole content fits.
  double readableScale = 0.0;
  bool operator==(const ChatMermaidZoomSettings&) const = default;
};

struct ChatMermaidZoomFit {
  ChatMermaidZoomView view;
  double effectiveMinScale = 1.0;
};

// The viewport: the available width (the content width when that is unbounded or not a
// number) by the viewport height, each at least 1.
QSizeF chatMermaidViewportSize(double availableWidth, double contentWidth, double viewportHeight);
// The content centred at the fit scale: never above 1, clamped to 0.01 .. maxScale. Content that
// would fit only below `readableScale` opens at that scale (never above 1) with its top-left
// corner shown, the fit scale still reachable by zooming out.
ChatMermaidZoomFit fitChatMermaidZoom(QSizeF viewport, QSizeF content, double minScale,
                                      double maxScale, double readableScale = 0.0);
// One zoom step around the viewport centre; none when the clamped target is within 0.001 of the
// current scale.
std::optional<ChatMermaidZoomView> stepChatMermaidZoom(const ChatMermaidZoomView& view, double step,
                                                       QSizeF viewport, double minScale,
                                                       double maxScale);
// Scales by `factor` (clamped to the bounds) keeping `anchor` (viewport coordinates) in place.
ChatMermaidZoomView zoomChatMermaidAt(const ChatMermaidZoomView& view, double factor,
                                      QPointF anchor, double minScale, double maxScale);
// Keeps the viewport within the content grown by `margin` (content units) on each side; when
// that boundary is smaller than the viewport, keeps the boundary inside the viewport instead.
ChatMermaidZoomView clampChatMermaidPan(const ChatMermaidZoomView& view, QSizeF viewport,
                                        QSizeF content, double margin);
// One wheel notch (120) scales by 1.1.
double chatMermaidWheelFactor(double angleDeltaY);

// The state and behaviour of a zoom canvas, without the widget: fitting, zoom steps, gestures
// and publishing to the block's zoom controller. The widget feeds it sizes and input events and
// repaints when told.
class ChatMermaidZoomCanvasModel {
public:
  static constexpr double boundaryMargin = 48.0;
  static constexpr double zoomStep = 0.2;

  ChatMermaidZoomCanvasModel(ChatMermaidZoomController* controller,
                             ChatMermaidZoomSettings settings, std::function<void()> changed = {});
  ~ChatMermaidZoomCanvasModel();
  ChatMermaidZoomCanvasModel(const ChatMermaidZoomCanvasModel&) = delete;
  ChatMermaidZoomCanvasModel& operator=(const ChatMermaidZoomCanvasModel&) = delete;

  // A rebuild: a new controller detaches the old one; new settings reset the fit.
  void update(ChatMermaidZoomController* controller, const ChatMermaidZoomSettings& settings);
  // A layout at the given available width: fits unless the user has moved the view and neither
  // the viewport nor the content changed since the last fit.
  void layout(double availableWidth);

  void zoomIn() { stepZoom(zoomStep); }
  void zoomOut() { stepZoom(-zoomStep); }
  void stepZoom(double step);
  void beginGesture();
  void panBy(QPointF delta);
  void wheel(double angleDeltaY, QPointF anchor);

  const ChatMermaidZoomView& view() const { return view_; }
  const ChatMermaidZoomSettings& settings() const { return settings_; }
  std::optional<QSizeF> viewportSize() const { return viewport_; }
  double effectiveMinScale() const { return effectiveMinScale_; }
  bool userAdjusted() const { return userAdjusted_; }

  void syncZoomMetrics();

private:
  void changed();

  QPointer<ChatMermaidZoomController> controller_;
  ChatMermaidZoomSettings settings_;
  std::function<void()> changed_;
  ChatMermaidZoomView view_;
  double effectiveMinScale_ = 1.0;
  bool userAdjusted_ = false;
  std::optional<QSizeF> viewport_;    // of the last layout
  std::optional<QSizeF> fitViewport_; // of the last fit
  std::optional<QSizeF> fitContent_;
};

} // namespace yorb::diagrams
