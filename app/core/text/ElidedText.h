#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace yorb::text {

// Wraps `text` at word boundaries into lines no wider than `width` (logical pixels) in `font`, at
// most `maxLines` of them; when the text does not fit, the last line ends in an ellipsis.
QStringList elidedLines(const QString& text, const QFont& font, qreal width, int maxLines);

} // namespace yorb::text
