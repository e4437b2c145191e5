#pragma once

#include <QString>

namespace yorb::richtext {

// A display formula's source made ready for the formula renderer: trimmed, a surrounding pair of
// "$$" dropped (with the blanks inside it), and the multi-line alignment environments (align,
// gather, multline, flalign, alignat, each with and without a star) turned into `aligned`; their
// arguments stay where they are.
QString normalizeLatexEnvironments(const QString& text);

} // namespace yorb::richtext
