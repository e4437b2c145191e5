#pragma once

// How the long-message viewer cuts a text into pieces it lays out one at a time, and how high
// its content area is.

#include <QList>
#include <QString>

#include <utility>

namespace yorb::chat {

inline constexpr qsizetype kLongMessageChunkUnits = 8192;

// [start, end) in UTF-16 units, 8192 each, a piece that would end after a high surrogate ending
// one unit earlier; an empty text has none.
QList<std::pair<qsizetype, qsizetype>> longMessageChunks(const QString& text);
// 72% of the screen height, clamped to 180..720.
int longMessageContentHeight(int screenHeight);

} // namespace yorb::chat
