/*
 * Loads the formula fonts into one shared instance and answers glyph lookups, metrics in ems and
 * requests for a font at a pixel size. The constructor keeps each font's bytes and opens it at a
 * reference size; lookups and metrics use that copy, while painting gets fonts built later from
 * the same bytes. Metrics and sized fonts are cached on first use without locking, so calls must
 * not overlap across threads.
 */
#include "richtext/TexFonts.h"

#include <QFile>
#include <QRectF>
#include <QString>

#include <cmath>

namespace yorb::richtext {

namespace {

// Metrics are measured at this pixel size and divided by it to give ems: an advance of 500 becomes
// 0.5.
constexpr qreal kReferenceSize = 1000;

const char* fileName(TexFont font) {
  switch (font) {
  case TexFont::main:
    return "Main-Regular";
  case TexFont::mainItalic:
    return "Main-Italic";
  case TexFont::mainBold:
    return "Main-Bold";
  case TexFont::mathItalic:
    return "Math-Italic";
  case TexFont::mathBoldItalic:
    return "Math-BoldItalic";
  case TexFont::ams:
    return "AMS-Regular";
  case TexFont::caligraphic:
    return "Caligraphic-Regular";
  case TexFont::fraktur:
    return "Fraktur-Regular";
  case TexFont::script:
    return "Script-Regular";
  case TexFont::sansSerif:
    return "SansSerif-Regular";
  case TexFont::typewriter:
    return "Typewriter-Regular";
  case TexFont::size1:
    return "Size1-Regular";
  case TexFont::size2:
    return "Size2-Regular";
  case TexFont::size3:
    return "Size3-Regular";
  case TexFont::size4:
    return "Size4-Regular";
  case TexFont::count:
    break;
  }
  return "";
}

// The resource folder wins over the installed one. An empty result gives an invalid QRawFont,
// which clears available_.
QByteArray readFont(TexFont font) {
  const QString name =
      QStringLiteral("KaTeX_") + QLatin1String(fileName(font)) + QStringLiteral(".ttf");
  for (const QString& folder : {QStringLiteral(":/assets/fonts/katex/"),
                                QStringLiteral("/usr/share/fonts/truetype/katex/")}) {
    QFile file(folder + name);
    if (file.open(QIODevice::ReadOnly)) return file.readAll();
  }
  return {};
}

} // namespace

TexFonts& TexFonts::shared() {
  static TexFonts fonts;
  return fonts;
}

TexFonts::TexFonts() {
  available_ = true;
  for (int i = 0; i < int(TexFont::count); ++i) {
    data_[std::size_t(i)] = readFont(TexFont(i));
    // Unhinted, so that metrics scale linearly with the size.
    unit_[std::size_t(i)] = QRawFont(data_[std::size_t(i)], kReferenceSize, QFont::PreferNoHinting);
    available_ = available_ && unit_[std::size_t(i)].isValid();
  }
}

quint32 TexFonts::glyph(TexFont font, char32_t c) const {
  const QRawFont& raw = unit_[std::size_t(font)];
  if (!raw.isValid() || !raw.supportsCharacter(uint(c))) return 0;
  const QString text = QString::fromUcs4(&c, 1);
  const QList<quint32> glyphs = raw.glyphIndexesForString(text);
  return glyphs.size() == 1 ? glyphs.front() : 0;
}

TexFonts::Metrics TexFonts::metrics(TexFont font, quint32 glyph) {
  // The font fills the upper 32 bits and the glyph the lower, so two pairs cannot collide.
  const quint64 key = (quint64(font) << 32) | glyph;
  if (auto it = metrics_.constFind(key); it != metrics_.cend()) return *it;
  const QRawFont& raw = unit_[std::size_t(font)];
  Metrics m;
  if (raw.isValid()) {
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{glyph});
    const QRectF ink = raw.boundingRect(glyph);
    m.advance = advances.isEmpty() ? 0 : advances.front().x() / kReferenceSize;
    // A glyph without ink, such as a space, keeps zero extents but has its advance.
    if (!ink.isEmpty()) {
      m.inkLeft = ink.left() / kReferenceSize;
      m.inkRight = ink.right() / kReferenceSize;
      // Ink above the baseline has negative y: a top of -700 gives a height of 0.7. Depth turns
      // negative when all the ink lies above the baseline.
      m.height = -ink.top() / kReferenceSize;
      m.depth = ink.bottom() / kReferenceSize;
    }
  }
  metrics_.insert(key, m);
  return m;
}

const QRawFont& TexFonts::raw(TexFont font, qreal pixelSize) {
  // Sizes are rounded to 1/64 px, so 16 becomes 1024, and sizes within one step share a font.
  const quint64 key = (quint64(font) << 32) | quint32(std::lround(pixelSize * 64));
  auto it = sized_.find(key);
  if (it == sized_.end())
    it = sized_.insert(key, QRawFont(data_[std::size_t(font)], pixelSize, QFont::PreferNoHinting));
  return *it;
}

} // namespace yorb::richtext
