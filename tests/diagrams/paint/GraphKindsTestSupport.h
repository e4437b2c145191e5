#pragma once

// Fixtures of the class, ER, git graph and mindmap view tests: models parsed from text, the
// message style in the fixed test font, and one-pixel reads of a rendered scene.

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramSceneExport.h"
#include "diagrams/parse/MermaidParser.h"

#include <QColor>
#include <QImage>

#include <memory>

namespace yorb::diagrams::testing {

template <class T> std::shared_ptr<const T> parsedAs(const QString& text) {
  const ChatMermaidParseResult r = MermaidParser::parse(text);
  if (!r.as<T>()) return nullptr;
  return std::static_pointer_cast<const T>(r.diagram());
}

inline DiagramTextStyle testMessageStyle() {
  DiagramTextStyle s;
  s.families = {QStringLiteral("DejaVu Sans")};
  s.fontSize = 13;
  return s;
}

inline constexpr quint32 kLight = 0xFFFFFFFF;
inline constexpr quint32 kDark = 0xFF111827;

inline QImage renderAt1(const DiagramScene& scene, quint32 background,
                        std::optional<quint32> textColor = std::nullopt) {
  QImage image = renderDiagramScene(scene, {background, textColor, {}}, 1.0);
  image.setDevicePixelRatio(1.0);
  return image;
}

// How far a pixel is from a colour, the largest channel difference.
inline int colorDistance(const QImage& image, int x, int y, quint32 argb) {
  const QColor a = image.pixelColor(x, y);
  const QColor b = QColor::fromRgba(argb);
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

} // namespace yorb::diagrams::testing
