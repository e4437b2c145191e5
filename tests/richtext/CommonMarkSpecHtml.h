#pragma once

#include "richtext/MarkdownElement.h"

#include <QString>

namespace yorb::richtext::testing {

// The parser's element tree written as HTML the way the CommonMark reference renderer writes it
// (line breaks around block tags, "<br />", tight list items without paragraphs).
QString commonMarkHtml(const MarkdownElement::Children& nodes);

// HTML in the canonical form of the reference suite's own normalisation: white space collapsed
// outside "pre" and trimmed next to block tags, attributes sorted, and numeric references and the
// HTML 4 entity names in text replaced by their characters (re-escaped when one of & < > ").
// Names only HTML5 knows stay as written, so a rendering that leaves one in place differs.
QString normalizedHtml(const QString& html);

} // namespace yorb::richtext::testing
