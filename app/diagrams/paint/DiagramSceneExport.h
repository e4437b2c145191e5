#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "richtext/ExportBoundary.h"

#include <QByteArray>
#include <QImage>

#include <functional>
#include <optional>

namespace yorb::diagrams {

// The most pixels an exported image may have (a square of 8192, about 256 MB), and its longest
// side; a taller diagram is exported at a lower ratio rather than refused.
inline constexpr double diagramExportMaxPixels = 8192.0 * 8192.0;
inline constexpr double diagramExportMaxSide = 65536.0;
// Below this ratio the text of an export no longer reads: such a scene is not exported.
inline constexpr double diagramExportMinRatio = 0.25;

// The ratio a scene of `size` is exported at when `requested` is asked for: lowered until the
// image fits the limits; 0 when it would fall below the least ratio (or the scene is empty).
double diagramExportRatio(QSizeF size, double requested);

// The whole scene at its own size (whatever the zoom), on the context's background, at the
// export ratio for `pixelRatio`. It is painted in bands, since the painter's coordinates do not
// reach the far end of a very tall image. A null image when the scene is empty or too large to
// export, or when the image cannot be allocated.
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
