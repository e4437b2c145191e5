#pragma once

#include "diagrams/paint/DiagramScene.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace yorb::diagrams {

// The longest side an export may have at pixel ratio 1; a larger scene is refused rather than
// allocating hundreds of megabytes.
inline constexpr double diagramExportMaxSide = 8192.0;

// The whole scene at its own size (whatever the zoom), on a transparent background, at
// `pixelRatio` image pixels per logical pixel. A null image when the scene is empty, longer than
// the limit at ratio 1, or when the image cannot be allocated.
QImage renderDiagramScene(const DiagramScene& scene, const DiagramPaintContext& context,
                          double pixelRatio);
// The same image as PNG bytes; none when it cannot be made or encodes to nothing.
std::optional<QByteArray> renderDiagramScenePng(const DiagramScene& scene,
                                                const DiagramPaintContext& context,
                                                double pixelRatio);

} // namespace yorb::diagrams
