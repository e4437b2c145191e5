#pragma once

#include "richtext/TexBox.h"

#include <QFont>
#include <QString>

#include <optional>

namespace yorb::richtext {

// What the typesetter made of a formula: its box, or why it could not lay it out.
struct TexTypesetResult {
  std::optional<TexBox> box;
  QString error;
};

// Lays out the TeX that agents write: fractions, scripts, roots, Greek letters and symbols,
// large operators with limits, text, \left … \right, matrices, aligned, cases and their kin, with
// the metrics of TeX's own rules and the KaTeX fonts. `pixelSize` is one em; `textFont` draws the
// characters no formula font has. Anything it does not know fails, so callers can show the source.
TexTypesetResult typesetTex(const QString& tex, bool display, qreal pixelSize,
                            const QFont& textFont);

} // namespace yorb::richtext
