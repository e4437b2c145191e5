// The captcha picture: digits drawn as seven-segment strokes over noise, so that no font (and no
// GUI application object) is needed.
#include "DevContext.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

namespace yorb::devservice {

namespace {

// Segments a..g of each digit, as bits 0..6.
constexpr int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// The caller must pass 0 to 9, because the digit indexes kSegments unchecked. The origin is the
// top left corner, and the six end points sit at the top, half and full height of the w by h box.
void drawDigit(QPainter& p, int digit, QPointF origin, qreal w, qreal h) {
  const QPointF tl = origin, tr = origin + QPointF(w, 0), ml = origin + QPointF(0, h / 2),
                mr = origin + QPointF(w, h / 2), bl = origin + QPointF(0, h),
                br = origin + QPointF(w, h);
  // Entry s is the stroke that bit s switches on, so this order and the bits in kSegments must
  // change together.
  const QLineF lines[7] = {{tl, tr}, {tr, mr}, {mr, br}, {bl, br}, {ml, bl}, {tl, ml}, {ml, mr}};
  for (int s = 0; s < 7; ++s)
    if (kSegments[digit] & (1 << s)) p.drawLine(lines[s]);
}

} // namespace

QByteArray drawCaptchaPng(const QString& answer) {
  QRandomGenerator* random = QRandomGenerator::global();
  // A new QImage holds undefined pixels, so the fill must come before any drawing.
  QImage image(120, 44, QImage::Format_RGB32);
  image.fill(QColor(0xF1, 0xF4, 0xF8));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 6; ++i) {
    p.setPen(QPen(QColor::fromHsv(random->bounded(360), 60, 200), 1));
    p.drawLine(random->bounded(120), random->bounded(44), random->bounded(120),
               random->bounded(44));
  }
  // Dividing by size + 1 leaves a margin at both ends: four digits give a step of 24 and centres
  // at 24, 48, 72 and 96. An empty answer gives 120, and only the noise is drawn.
  const qreal step = 120.0 / (answer.size() + 1);
  for (int i = 0; i < answer.size(); ++i) {
    const int digit = answer.at(i).digitValue();
    // digitValue() is -1 for a character that is no digit. It is skipped, but its place stays
    // blank.
    if (digit < 0) continue;
    p.setPen(QPen(QColor::fromHsv(random->bounded(360), 180, 120), 3, Qt::SolidLine, Qt::RoundCap));
    // Half the glyph width of 14 is taken off, then -2 to 1 is added. With a step of 24 the first
    // digit starts at 15 to 18.
    const qreal x = step * (i + 1) - 7 + random->bounded(4) - 2;
    // The top lies at 9 to 14, so a digit 24 high ends at 38 at the lowest, inside the 44 rows.
    const qreal y = 9 + random->bounded(6);
    drawDigit(p, digit, QPointF(x, y), 14, 24);
  }
  // The painter has to let go of the image before it is saved.
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

} // namespace yorb::devservice
