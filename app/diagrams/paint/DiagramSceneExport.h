#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "richtext/ExportBoundary.h"

#include <QByteArray>
#include <QImage>

#include <functional>
#include <optional>

namespace yorb::diagrams {

// The longest side an export may have at pixel ratio 1; a larger scene is refused rather than
// allocating hundreds of megabytes.
inline constexpr double diagramExportMaxSide = 8192.0;

// The whole scene at its own size (whatever the zoom), on the context's background, at
// `pixelRatio` image pixels per logical pixel. A null image when the scene is empty, longer than
// the limit at ratio 1, or when the image cannot be allocated.
QImage renderDiagramScene(const DiagramScene& scene, const DiagramPaintContext& context,
                          double pixelRatio);
// The same image as PNG bytes; none when it cannot be made or encodes to nothing.
std::optional<QByteArray> renderDiagramScenePng(const DiagramScene& scene,
                                                const DiagramPaintContext& context,
                                                double pixelRatio);

// A scene as the export boundary of its block: the whole scene at its own size, in the colours
// of its block at the time of the export.
class DiagramSceneBoundary final : public richtext::ExportBoundary {
public:
  DiagramSceneBoundary(DiagramScenePtr scene, std::function<DiagramPaintContext()> context)
      : scene_(std::move(scene)), context_(std::move(context)) {}
  QSizeF boundarySize() const override { return scene_ ? scene_->size() : QSizeF(); }
  QImage renderBoundary(double pixelRatio) const override;
  const DiagramScenePtr& scene() const { return scene_; }
  // A scene that follows the block's width exports as it is shown now.
  void setScene(DiagramScenePtr scene) { scene_ = std::move(scene); }

private:
  DiagramScenePtr scene_;
  std::function<DiagramPaintContext()> context_;
};

} // namespace yorb::diagrams
