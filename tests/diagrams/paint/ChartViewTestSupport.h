#pragma once

// Fixtures of the chart view tests: the message style in the fixed test font, models parsed from
// text, and a scene painted into an image.

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramSceneExport.h"
#include "diagrams/parse/MermaidParser.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace yorb::diagrams::testing {

inline DiagramTextStyle chartMessageStyle() {
  DiagramTextStyle s;
  s.families = {QStringLiteral("DejaVu Sans")};
  s.fontSize = 13;
  return s;
}

template <class T> std::shared_ptr<const T> chartOf(const QString& text) {
  const ChatMermaidParseResult r = MermaidParser::parse(text);
  if (!r.as<T>()) return nullptr;
  return std::static_pointer_cast<const T>(r.diagram());
}

inline QImage renderScene(const DiagramScene& scene, quint32 background = 0xFFFFFFFF) {
  QImage image = renderDiagramScene(scene, {background, 0xFF2A2214, {}}, 1.0);
  image.setDevicePixelRatio(1.0);
  return image;
}

// A transparent image `size` big that `paint` draws on.
template <class F> QImage paintedImage(QSize size, F&& paint) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(&painter);
  painter.end();
  return image;
}

// True when no pixel of `image` outside `box` is painted.
inline bool paintedOnlyInside(const QImage& image, const QRect& box) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!box.contains(x, y) && qAlpha(image.pixel(x, y)) != 0) return false;
  return true;
}

inline bool anyPainted(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

} // namespace yorb::diagrams::testing
