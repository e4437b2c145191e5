#pragma once

#include "richtext/MarkdownElement.h"

#include <QString>

namespace yorb::richtext::testing {

// The parser's element tree written as HTML the way the CommonMark reference renderer writes it
// (line breaks around block tags, "<br />", tight list items without paragraphs).
QString commonMarkHtml(const MarkdownElement::Children& nodes);

// HTML with every character reference replaced by its character (re-escaped when it is one of
// & < > "), so that two renderings that differ only in how they spell a character compare equal.
QString normalizedHtml(const QString& html);

} // namespace yorb::richtext::testing
