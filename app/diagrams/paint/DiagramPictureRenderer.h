#pragma once

#include "core/async/Task.h"
#include "diagrams/paint/ChatMermaidZoomCanvasModel.h"
#include "diagrams/paint/DiagramScene.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <optional>

class QPainter;

namespace yorb::diagrams {

// What a picture of a scene is painted for: the view onto the content, the viewport in logical
// pixels, the screen's device pixel ratio and the colours.
struct DiagramPictureRequest {
  ChatMermaidZoomView view;
  QSize viewport;
  double devicePixelRatio = 1.0;
  quint32 backgroundColor = 0xFFFFFFFF;
  std::optional<quint32> textColor;
  bool operator==(const DiagramPictureRequest&) const = default;
};

// Shows a scene too heavy to paint on the user-interface thread (tens of thousands of edges):
// the viewport is painted into an image on a worker thread and the image is drawn. While a new
// picture is painted (after a zoom, a pan, a resize or a theme change) the last one stays on
// screen, moved and scaled to the new view; requests that come meanwhile are folded into one.
class DiagramPictureRenderer : public QObject {
  Q_OBJECT
public:
  explicit DiagramPictureRenderer(DiagramScenePtr scene, QObject* parent = nullptr);

  // Draws the picture there is for `request` (nothing before the first) in viewport
  // coordinates, and asks for a new one when it was painted for another request. True when the
  // picture drawn is the one of `request`.
  bool paint(QPainter* painter, const DiagramPictureRequest& request);

  // True while the last request has no picture of its own yet.
  bool isBehind() const { return running_ || !wanted_ || wanted_ != painted_; }
  int renders() const { return renders_; }

  // The viewport of `request` painted into an image at its device pixel ratio; any thread.
  static QImage render(const DiagramScene& scene, const DiagramPictureRequest& request);

Q_SIGNALS:
  void pictureReady();

private:
  core::Task<void> renderLatest();

  DiagramScenePtr scene_;
  QImage picture_;
  std::optional<DiagramPictureRequest> painted_; // what picture_ shows
  std::optional<DiagramPictureRequest> wanted_;  // the last request
  bool running_ = false;
  int renders_ = 0;
};

} // namespace yorb::diagrams
