#pragma once

#include "richtext/ChatMarkdownSegment.h"

#include <QString>
#include <QStringView>

namespace yorb::richtext {

class ChatLatexConverter;

// The text that replaces a fenced block whose language is latex or tex: display math, the body's
// own math, or converted Markdown when it holds a document.
QString convertLatexFence(const ChatMarkdownSegment& segment, const ChatLatexConverter& converter);
// A prose run holding LaTeX document commands as Markdown; any other run unchanged.
QString convertLatexRun(const QString& run, const ChatLatexConverter& converter);

// A leading "$$" on the first line and a closing "$$" line at the end removed, then trimmed.
QString stripDisplayMathDelimiters(QStringView text);
bool containsMathDelimiters(QStringView s);

} // namespace yorb::richtext
