#pragma once

#include "richtext/TexBox.h"

#include <QColor>

namespace yorb::richtext {

class TexFonts;

// A horizontal curly brace `width` wide at one em of `em` pixels, built as TeX builds one: the
// four quarter-round corners of the KaTeX Size4 font, with straight bars between them (a brace
// narrower than its four corners squeezes them). Over a formula (`over`) its ends turn down and
// its tip points up; under one the other way round. Its baseline is the bars' lower edge.
TexBox texHorizontalBrace(TexFonts& fonts, qreal width, qreal em, bool over, QColor color);

// `base` with `brace` stacked over or under it, the space TeX leaves between them.
TexBox texBracedBox(const TexBox& base, const TexBox& brace, qreal em, bool over);

} // namespace yorb::richtext
