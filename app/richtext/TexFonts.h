#pragma once

#include "richtext/TexBox.h"

#include <QHash>
#include <QRawFont>

#include <array>
#include <optional>

namespace yorb::richtext {

// The formula fonts, read once from the application's resources (or, outside the application,
// from where Debian installs them), with the metrics of their glyphs in ems.
class TexFonts {
public:
  struct Metrics {
    qreal advance = 0;
    qreal inkLeft = 0;
    qreal inkRight = 0;
    qreal height = 0; // ink above the baseline
    qreal depth = 0;  // ink below the baseline
  };

  static TexFonts& shared();

  // Whether every font could be read; without them no formula is typeset.
  bool available() const { return available_; }
  // The glyph of `c` in `font`, or 0 when the font has none.
  quint32 glyph(TexFont font, char32_t c) const;
  // The metrics of a glyph in ems.
  Metrics metrics(TexFont font, quint32 glyph);
  // The font at a pixel size, for painting.
  const QRawFont& raw(TexFont font, qreal pixelSize);

private:
  TexFonts();

  std::array<QByteArray, std::size_t(TexFont::count)> data_;
  std::array<QRawFont, std::size_t(TexFont::count)> unit_; // at the reference size
  QHash<quint64, Metrics> metrics_;
  QHash<quint64, QRawFont> sized_;
  bool available_ = false;
};

} // namespace yorb::richtext
