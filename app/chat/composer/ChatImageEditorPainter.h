#pragma once

// The image editor's one painter: the canvas on screen and the exported PNG both paint their
// annotations through these routines over an ImageEditorRectMapper, so what the user sees is what
// is sent. Also the decoder of the page's bytes and the export itself.

#include "chat/composer/ImageEditorAnnotation.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace yorb::chat {

class ChatImageEditorState;

namespace ChatImageEditorPainter {

// Stroke widths scale by the mapper's mean factor, at least 1; font sizes likewise, at least 10.
qreal scaledWidth(qreal width, const ImageEditorRectMapper& mapper);
qreal scaledFontSize(qreal size, const ImageEditorRectMapper& mapper);
// Head length of an arrow of that drawn width.
qreal arrowHeadLength(qreal width);

void paintStroke(QPainter& painter, const StrokeAnnotation& a, const ImageEditorRectMapper& m);
void paintArrow(QPainter& painter, const ArrowAnnotation& a, const ImageEditorRectMapper& m);
void paintCircle(QPainter& painter, const CircleAnnotation& a, const ImageEditorRectMapper& m);
void paintRectangle(QPainter& painter, const RectangleAnnotation& a,
                    const ImageEditorRectMapper& m);
void paintText(QPainter& painter, const TextAnnotation& a, const ImageEditorRectMapper& m);
void paintAnnotation(QPainter& painter, const ImageEditorAnnotation& a,
                     const ImageEditorRectMapper& m);

// The whole canvas of `size`: black, the checkerboard and the image in the shown rectangle, the
// annotations with the live stroke and shape, the dimmed outside of the crop, its frame and, with
// the crop tool, its handles.
void paintCanvas(QPainter& painter, QSizeF size, const ChatImageEditorState& state);

} // namespace ChatImageEditorPainter

struct DecodedEditorImage {
  QImage image; // null on failure
  QString error;
};

// The first frame of `bytes`, turned as its orientation tag says.
DecodedEditorImage decodeEditorImage(const QByteArray& bytes);

struct RenderedEditorImage {
  QByteArray png; // empty on failure
  QString error;
};

// `crop` of `image` at the image's own resolution (rounded, never larger than the image), with
// every annotation drawn in, encoded as PNG. A crop under a pixel in either direction exports the
// whole image.
RenderedEditorImage renderEditedImage(const QImage& image, std::optional<QRectF> crop,
                                      const QList<ImageEditorAnnotation>& annotations);

} // namespace yorb::chat
