#pragma once

#include <QString>
#include <QStringView>

namespace yorb::richtext {

// Lists as agents write them made into lists the parser sees: items glued onto one line split,
// numbers glued to their text spaced, and a list starting above 1 right under a paragraph given
// the empty line it needs.
QString repairLists(const QString& text);

QString splitGluedListItems(const QString& text);
QString spaceAfterListNumber(const QString& text);
QString separateListAfterParagraph(const QString& text);
// Whether the text before a number ends with a label colon ("Steps:", not a time "10:").
bool endsWithLabel(QStringView prefix);
// A table row: trimmed, it starts or ends with a bar.
bool isPipeBounded(QStringView line);

// An empty line between "$$" and the line right before and after it.
QString spaceDisplayMathLines(const QString& text);

} // namespace yorb::richtext
