#pragma once

#include <QObject>

#include <functional>

namespace yorb::diagrams {

// Marks the building, layout or painting of a frame. While one is open, zoom notifications wait
// for the event loop's next turn, so no listener runs in the middle of a layout or a paint.
class ChatMermaidFrameScope {
public:
  ChatMermaidFrameScope();
  ~ChatMermaidFrameScope();
  ChatMermaidFrameScope(const ChatMermaidFrameScope&) = delete;
  ChatMermaidFrameScope& operator=(const ChatMermaidFrameScope&) = delete;
  static bool active();
};

// One per diagram block: the attached canvas publishes its scale, its scale bounds and its two
// zoom actions here, and the block's header reads them.
class ChatMermaidZoomController : public QObject {
  Q_OBJECT
public:
  using Action = std::function<void()>;

  explicit ChatMermaidZoomController(QObject* parent = nullptr);

  double scale() const { return scale_; }
  double minScale() const { return minScale_; }
  double maxScale() const { return maxScale_; }
  const Action& zoomIn() const { return zoomIn_; }
  const Action& zoomOut() const { return zoomOut_; }
  bool disposed() const { return disposed_; }

  // Stores all five; notifies when an action was missing before or a value moved by >= 0.001.
  void updateMetrics(Action zoomIn, Action zoomOut, double scale, double maxScale, double minScale);
  // Detaches a canvas: clears both actions and notifies, only when both were set. The scale and
  // its bounds stay.
  void clearZoomActions();
  // Notifies at once outside a frame, otherwise once on the next turn of the event loop.
  void scheduleNotify();
  // No notification happens afterwards, not even one already scheduled.
  void dispose();

Q_SIGNALS:
  void changed();

private:
  double scale_ = 1.0;
  double minScale_ = 1.0;
  double maxScale_ = 1.0;
  Action zoomIn_;
  Action zoomOut_;
  bool disposed_ = false;
  bool pending_ = false;
};

} // namespace yorb::diagrams
