#pragma once

#include "richtext/ChatMarkdownSegment.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::richtext {

// Code fences glued to the text around them put on lines of their own: a fence after a lead-in
// ("Run this: ~~~bash ls~~~", "Example:~~~sh") and text after a closing run ("~~~Next").
QString repairGluedFences(const QString& text);
// A plain fence (no language, or markdown/text) whose body is a pipe table dropped, so the table
// renders as one.
QString unwrapPlainTableFences(const QString& text);
// A plain fence around a mermaid fence.
bool isWrappedDiagramFence(QStringView language, QStringView body);
// One block from a block whose opening line was repeated between short lines.
std::optional<QString> mergeRepeatedOpeners(const ChatMarkdownSegment& segment);

// Text that may introduce a code block: ends with a colon, is a heading, or is a list item.
bool looksLikeLeadIn(QStringView s);
bool isInfoString(QStringView s);

} // namespace yorb::richtext
