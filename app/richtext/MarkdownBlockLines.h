#pragma once

// The lines that open or close a block, recognised by hand where a pattern would run on every
// line. Used by MarkdownBlockParser.

#include "core/text/EcmaRegex.h"

#include <QStringView>

namespace yorb::richtext::mdblock {

// A thematic break line: "^(?:(?:\*[ \t]*){3,}|(?:_[ \t]*){3,}|(?:-[ \t]*){3,})$".
bool isThematicBreak(QStringView line);
// The opening of an ATX heading, "^#{1,6}(?:[ \t]+|$)": its length (0 for none) and level.
qsizetype atxOpening(QStringView line, int* level);
// The length of a code fence's opening, "^`{3,}(?!.*`)|^~{3,}" (0 for none).
qsizetype fenceOpening(QStringView line);
// A setext heading's underline, "^(?:=+|-+)[ \t]*$".
bool isSetextUnderline(QStringView line);
// The length of a footnote definition's opening, "^\[\^([^\]\s]+)\]:" (0 for none); `label`
// receives the first group.
qsizetype footnoteDefinitionOpening(QStringView line, QStringView* label);
// An ATX heading's content without its closing sequence: "^[ \t]*#+[ \t]*$", then
// "[ \t]+#+[ \t]*$", replaced by nothing.
QStringView withoutClosingHashes(QStringView content);

// The start condition of HTML block kind 1 to 7 (CommonMark's numbering), tested on the line's
// rest after its indentation.
const text::EcmaRegex& htmlBlockOpen(int type);
// The end condition of HTML block kinds 1 to 5; kinds 6 and 7 end at a blank line.
const text::EcmaRegex& htmlBlockClose(int type);

} // namespace yorb::richtext::mdblock
