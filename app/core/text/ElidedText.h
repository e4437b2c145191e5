#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace yorb::text {

// Wraps `text` at word boundaries into lines no wider than `width` (logical pixels) in `font`, at
// most `maxLines` of them; when the text does not fit, the last line ends in an ellipsis. A line
// end of the text ("\n", "\r\n", "\r", U+2028, U+2029) always starts a new line; blank lines are
// left out. No returned line holds a line end.
QStringList elidedLines(const QString& text, const QFont& font, qreal width, int maxLines);

} // namespace yorb::text
