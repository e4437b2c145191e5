#pragma once

#include "richtext/ChatMarkdownInlineBuilder.h"

#include <QString>

namespace yorb::richtext {

class ChatMarkdownStyleSheet;

// The spans of a code block, highlighted line by line: a line the highlighter cannot read (no
// language, an unknown one) is one span of the whole line in the code style, so a failure never
// reaches further than its own line. Lines are joined by "\n" spans.
ChatMarkdownSpans highlightCodeLines(const QString& code, const QString& language,
                                     const ChatMarkdownStyleSheet& sheet);
// One line: without its trailing white space when the language is known.
ChatMarkdownSpans highlightCodeLine(QStringView line, const QString& language,
                                    const ChatMarkdownStyleSheet& sheet);

} // namespace yorb::richtext
