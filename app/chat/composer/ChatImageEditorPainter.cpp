/*
 * Draws the editor's image and annotations, either on the live canvas or into an image that is
 * encoded as PNG. Annotations are stored in image pixels; a rectangle mapper carries them to the
 * target, from the whole image to the shown rectangle in paintCanvas() and from the crop to the
 * output in renderEditedImage(). Both go through paintAnnotation(), which picks the routine for
 * the record's type. The painter routines save and restore the painter around their changes, so
 * the order of annotations affects only what covers what.
 */
#include "chat/composer/ChatImageEditorPainter.h"

#include "chat/composer/ChatImageEditorState.h"
#include "core/views/CheckerboardPattern.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace yorb::chat {

namespace ChatImageEditorPainter {

namespace {

constexpr qreal kHeadAngle = 0.4487989505128276; // pi / 7
// Text that wraps to more lines than this is cut off after the tenth.
constexpr int kMaxTextLines = 10;

// Round caps and joins keep freehand lines and arrow tips smooth where segments meet.
QPen linePen(QRgb colour, qreal width) {
  QPen pen{QColor::fromRgba(colour)};
  pen.setWidthF(width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

} // namespace

qreal scaledWidth(qreal width, const ImageEditorRectMapper& mapper) {
  return qMax<qreal>(1, width * mapper.meanScale());
}

qreal scaledFontSize(qreal size, const ImageEditorRectMapper& mapper) {
  // The lower bound applies to the drawn size: size 40 at a factor of 0.1 would be 4 and is drawn
  // as 10.
  return qMax<qreal>(10, size * mapper.meanScale());
}

qreal arrowHeadLength(qreal width) {
  // Takes the drawn width, after scaling: width 2 gives a head of 10, width 4 gives 12.
  return qMax<qreal>(10, 3 * width);
}

void paintStroke(QPainter& painter, const StrokeAnnotation& a, const ImageEditorRectMapper& m) {
  if (a.points.isEmpty()) return;
  const qreal width = scaledWidth(a.width, m);
  painter.save();
  // A path with only a starting point draws nothing, so a single point is painted as a filled dot
  // as wide as the line.
  if (a.points.size() == 1) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(a.colour));
    painter.drawEllipse(m.mapPoint(a.points.first()), width / 2, width / 2);
  } else {
    QPainterPath path(m.mapPoint(a.points.first()));
    for (qsizetype i = 1; i < a.points.size(); ++i)
      path.lineTo(m.mapPoint(a.points.at(i)));
    painter.setPen(linePen(a.colour, width));
    // Without this a brush left in the painter would fill the open path.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  }
  painter.restore();
}

void paintArrow(QPainter& painter, const ArrowAnnotation& a, const ImageEditorRectMapper& m) {
  const qreal width = scaledWidth(a.width, m);
  const QPointF start = m.mapPoint(a.start), end = m.mapPoint(a.end);
  painter.save();
  painter.setPen(linePen(a.colour, width));
  painter.drawLine(start, end);
  // Measured after mapping, in target units. A shorter arrow has no useful direction and gets only
  // its shaft.
  if (QLineF(start, end).length() >= 2) {
    const qreal head = arrowHeadLength(width);
    // The head is two lines running back from the tip, each turned by kHeadAngle from the shaft.
    // For an arrow pointing right with a head of 10 they end about 9 to the left of the tip and
    // 4.3 above and below it.
    const qreal theta = std::atan2(end.y() - start.y(), end.x() - start.x());
    painter.drawLine(
        end, end - head * QPointF(std::cos(theta - kHeadAngle), std::sin(theta - kHeadAngle)));
    painter.drawLine(
        end, end - head * QPointF(std::cos(theta + kHeadAngle), std::sin(theta + kHeadAngle)));
  }
  painter.restore();
}

void paintCircle(QPainter& painter, const CircleAnnotation& a, const ImageEditorRectMapper& m) {
  painter.save();
  painter.setPen(linePen(a.colour, scaledWidth(a.width, m)));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(m.mapRect(a.bounds));
  painter.restore();
}

void paintRectangle(QPainter& painter, const RectangleAnnotation& a,
                    const ImageEditorRectMapper& m) {
  // Does not use linePen(), whose round joins would round the rectangle's corners.
  QPen pen{QColor::fromRgba(a.colour)};
  pen.setWidthF(scaledWidth(a.width, m));
  pen.setJoinStyle(Qt::MiterJoin);
  painter.save();
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(m.mapRect(a.bounds));
  painter.restore();
}

void paintText(QPainter& painter, const TextAnnotation& a, const ImageEditorRectMapper& m) {
  if (a.text.isEmpty()) return;
  QFont font = painter.font();
  // setPixelSize() takes a whole number above zero, so the scaled size is rounded and kept at 1 or
  // more.
  font.setPixelSize(qMax(1, qRound(scaledFontSize(a.fontSize, m))));
  font.setWeight(QFont::DemiBold);
  // Passing the paint device makes the layout measure the font for the surface it is drawn on.
  QTextLayout layout(a.text, font, painter.device());
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  // Breaks between words where it can, and inside a word that is too long for a line by itself.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  // The wrap width is that of the whole target rectangle; the text's own position does not shorten
  // it.
  const qreal maxWidth = qMax<qreal>(1, m.to.width());
  qreal y = 0;
  layout.beginLayout();
  for (int i = 0; i < kMaxTextLines; ++i) {
    QTextLine line = layout.createLine();
    // The line is invalid once all the text has been laid out, which ends shorter texts before the
    // limit.
    if (!line.isValid()) break;
    line.setLineWidth(maxWidth);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  painter.save();
  painter.setPen(QColor::fromRgba(a.colour));
  // Line positions are relative to this point, so a.position is the top left of the text block.
  layout.draw(&painter, m.mapPoint(a.position));
  painter.restore();
}

void paintAnnotation(QPainter& painter, const ImageEditorAnnotation& a,
                     const ImageEditorRectMapper& m) {
  std::visit(
      [&](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        // The final else takes whatever type is left, so a new alternative in the variant needs
        // its own branch here or it goes to paintText().
        if constexpr (std::is_same_v<T, StrokeAnnotation>)
          paintStroke(painter, record, m);
        else if constexpr (std::is_same_v<T, ArrowAnnotation>)
          paintArrow(painter, record, m);
        else if constexpr (std::is_same_v<T, CircleAnnotation>)
          paintCircle(painter, record, m);
        else if constexpr (std::is_same_v<T, RectangleAnnotation>)
          paintRectangle(painter, record, m);
        else
          paintText(painter, record, m);
      },
      a);
}

void paintCanvas(QPainter& painter, QSizeF size, const ChatImageEditorState& state) {
  const QRectF canvas(QPointF(0, 0), size);
  painter.fillRect(canvas, Qt::black);
  const std::optional<QRectF> shownOpt = state.shownRect();
  // hasImage() is tested as well as the rectangle because the state can drop its image without
  // clearing the layout.
  if (!state.hasImage() || !shownOpt || shownOpt->isEmpty()) return;
  const QRectF shown = *shownOpt;
  const QImage& image = state.image();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Only what is transparent shows it, and a zoomed image would make it thousands of cells.
  if (image.hasAlphaChannel()) core::paintCheckerboard(painter, shown);
  // Only the part of the image inside the canvas is drawn, which keeps a zoomed paint cheap.
  const QRectF visible = shown.intersected(canvas);
  if (!visible.isEmpty()) {
    // Maps backwards, from the view to image pixels, to find the source of the visible part. With
    // a 1600x1200 image shown at (-400, 0) in 800x600 on a canvas of 400x600, the visible (0, 0,
    // 400x600) comes from (800, 0, 800x1200).
    const ImageEditorRectMapper toImage{shown, QRectF(QPointF(0, 0), QSizeF(image.size()))};
    painter.drawImage(visible, image, toImage.mapRect(visible));
  }

  const ImageEditorRectMapper mapper{state.imageBounds(), shown};
  // This inner save ends before the crop frame is drawn: annotations are cut at the image's edge,
  // while the frame and handles may reach past it.
  painter.save();
  painter.setClipRect(shown, Qt::IntersectClip);
  for (const ImageEditorAnnotation& a : state.annotations())
    paintAnnotation(painter, a, mapper);
  // Needs two points, as endEdit() does to keep a stroke, so a mere press shows nothing that would
  // vanish on release.
  if (state.liveStroke() && state.liveStroke()->size() >= 2)
    paintStroke(painter, {state.colour(), *state.liveStroke(), state.liveStrokeWidth()}, mapper);
  if (const std::optional<ImageEditorAnnotation> shape = state.previewShape())
    paintAnnotation(painter, *shape, mapper);
  painter.restore();

  const QRectF framed = state.effectiveCropRect();
  const QRectF crop = mapper.mapRect(framed);
  const QRectF whole = state.imageBounds();
  // Differences up to half an image pixel count as uncropped, so rounding does not dim slivers at
  // the edges.
  const bool cropped = std::abs(framed.width() - whole.width()) > 0.5 ||
                       std::abs(framed.height() - whole.height()) > 0.5 ||
                       std::abs(framed.left()) > 0.5 || std::abs(framed.top()) > 0.5;
  if (cropped) {
    const QColor dim(0, 0, 0, qRound(255 * 0.45));
    // The top and bottom bands span the full width and the side bands only the crop's height, so
    // no two overlap and darken a corner twice. With 400x300 shown and a crop from (100, 50) to
    // (300, 250), they are 400x50 twice and 100x200 twice.
    const QRectF bands[] = {
        QRectF(QPointF(shown.left(), shown.top()), QPointF(shown.right(), crop.top())),
        QRectF(QPointF(shown.left(), crop.bottom()), QPointF(shown.right(), shown.bottom())),
        QRectF(QPointF(shown.left(), crop.top()), QPointF(crop.left(), crop.bottom())),
        QRectF(QPointF(crop.right(), crop.top()), QPointF(shown.right(), crop.bottom()))};
    for (const QRectF& band : bands)
      if (band.width() > 0 && band.height() > 0) painter.fillRect(band, dim);
  }
  // Drawn for an uncropped image too, then around all of it. The width is in view units and does
  // not grow with zoom.
  QPen border(Qt::white);
  border.setWidthF(1.5);
  painter.setPen(border);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(crop);

  if (state.showsHandles() && crop.width() > 0 && crop.height() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Handle sizes are fixed in view units: dots of radius 7 at the corners and 20x6 bars at the
    // middle of each side, so they stay the same size at any zoom.
    for (const QPointF corner :
         {crop.topLeft(), crop.topRight(), crop.bottomRight(), crop.bottomLeft()})
      painter.drawEllipse(corner, 7, 7);
    painter.setBrush(QColor(255, 255, 255, qRound(255 * 0.9)));
    const QPointF c = crop.center();
    const auto bar = [&painter](QPointF centre, qreal w, qreal h) {
      painter.drawRoundedRect(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h), 2, 2);
    };
    bar(QPointF(c.x(), crop.top()), 20, 6);
    bar(QPointF(c.x(), crop.bottom()), 20, 6);
    bar(QPointF(crop.left(), c.y()), 6, 20);
    bar(QPointF(crop.right(), c.y()), 6, 20);
  }
  painter.restore();
}

} // namespace ChatImageEditorPainter

DecodedEditorImage decodeEditorImage(const QByteArray& bytes) {
  // QBuffer wants a non-const array. The copy shares its data, and must be declared before the
  // buffer and reader that use it so that it outlives them.
  QByteArray data = bytes;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) {
    const QString error = reader.errorString();
    // The fallback text makes sure a null image comes with a non-empty error.
    return {QImage(), error.isEmpty() ? QStringLiteral("no image") : error};
  }
  return {std::move(image), {}};
}

RenderedEditorImage renderEditedImage(const QImage& image, std::optional<QRectF> crop,
                                      const QList<ImageEditorAnnotation>& annotations) {
  if (image.isNull()) return {{}, QStringLiteral("no image")};
  const QRectF source = ChatImageEditorState::effectiveCrop(image.size(), crop);
  // Rounds to whole pixels within the image: a crop 100.6 wide gives 101, or 100 if the image has
  // no more. The lower bound of 1 relies on the null check above.
  const int width = qBound(1, int(std::lround(source.width())), image.width());
  const int height = qBound(1, int(std::lround(source.height())), image.height());
  const QRectF target(0, 0, width, height);
  // The alpha channel is kept only if the image has one; otherwise the PNG is written opaque.
  QImage out(width, height,
             image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  // Qt gives a null image when it cannot allocate, and a painter could not begin on that.
  if (out.isNull()) return {{}, QStringLiteral("cannot allocate %1x%2").arg(width).arg(height)};
  out.fill(Qt::transparent);
  {
    // The block ends the painter before `out` is handed to the encoder.
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image, source);
    painter.setClipRect(target);
    // Starts from the unrounded crop, just as drawImage() does, so annotations stay aligned with
    // the pixels beneath. A crop at (100, 50) puts an annotation from image point (120, 60) at
    // about (20, 10).
    const ImageEditorRectMapper mapper{source, target};
    for (const ImageEditorAnnotation& a : annotations)
      ChatImageEditorPainter::paintAnnotation(painter, a, mapper);
  }
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A failed write may leave part of a file behind; clearing it makes an empty array the one
    // sign of failure.
    if (!writer.write(out)) png.clear();
  }
  if (png.isEmpty()) return {{}, QStringLiteral("encode edited image failed")};
  return {std::move(png), {}};
}

} // namespace yorb::chat
