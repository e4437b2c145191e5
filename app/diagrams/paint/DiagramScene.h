#pragma once

#include "diagrams/paint/DiagramTextStyle.h"
#include "diagrams/parse/ChatMermaidDiagram.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace yorb::diagrams {

// What a paint needs beyond the layout: the colours follow the block (its background decides
// light or dark, its text style gives the ink) and change without a new layout.
struct DiagramPaintContext {
  quint32 backgroundColor = 0xFFFFFFFF;
  std::optional<quint32> textColor; // the colour of the block's text style, possibly unset
  QRectF exposed;                   // canvas coordinates; a null rectangle means everything
};

// The zoom canvas values of the kinds that zoom.
struct DiagramZoomSpec {
  double viewportHeight = 1.0;
  double minScale = 1.0;
  double maxScale = 1.0;
};

class DiagramScene;
using DiagramScenePtr = std::shared_ptr<const DiagramScene>;

// A laid-out diagram: its size at scale 1 and a paint in canvas coordinates. The screen, the zoom
// canvas and the image export all draw through paint(), so they cannot disagree. A scene is
// immutable; its layout is computed once, when it is built.
class DiagramScene {
public:
  virtual ~DiagramScene() = default;
  virtual QSizeF size() const = 0;
  virtual void paint(QPainter* painter, const DiagramPaintContext& context) const = 0;
  // Set for the kinds shown in the zoom canvas; the others are shown at their own size.
  virtual std::optional<DiagramZoomSpec> zoomSpec() const { return std::nullopt; }
  // A text that tells the diagram to accessibility services; empty when the kind gives none.
  virtual QString accessibleDescription() const { return {}; }
  // Kinds whose panel takes the width the block offers answer with the same diagram laid out
  // for that width (a new scene; its size may be wider where the drawing cannot shrink). Null
  // for the kinds of one size.
  virtual DiagramScenePtr atWidth(double width) const {
    (void)width;
    return nullptr;
  }

protected:
  DiagramScene() = default;
};

// The inputs a scene is laid out from; colours are not among them.
struct DiagramSceneInputs {
  std::shared_ptr<const ChatMermaidDiagram> diagram;
  DiagramTextStyle textStyle;
  Qt::LayoutDirection direction = Qt::LeftToRight;
};

// The scene of a model's kind; null for a null model.
DiagramScenePtr buildDiagramScene(const DiagramSceneInputs& inputs);

// True for the eight kinds that zoom (class, ER, flowchart, gantt, git graph, mindmap, sequence,
// state).
bool diagramKindZooms(ChatMermaidDiagramKind kind);
// The name of the view that shows a kind ("ChatMermaidFlowchartView", ...).
QString diagramKindViewName(ChatMermaidDiagramKind kind);

// Keeps a block's scene: built again only when the model (by identity), the text style's layout
// (its colour aside) or the text direction changes, so a resize, zoom, pan or theme change
// repaints from the same layout.
class DiagramSceneHolder {
public:
  const DiagramScenePtr& scene(const DiagramSceneInputs& inputs);
  // Takes a scene built elsewhere (off the user-interface thread) from `inputs`.
  void adopt(const DiagramSceneInputs& inputs, DiagramScenePtr scene);
  const DiagramScenePtr& current() const { return scene_; }
  int builds() const { return builds_; }

private:
  const ChatMermaidDiagram* model_ = nullptr;
  QString styleKey_;
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
  DiagramScenePtr scene_;
  std::shared_ptr<const ChatMermaidDiagram> keepAlive_;
  int builds_ = 0;
};

} // namespace yorb::diagrams
