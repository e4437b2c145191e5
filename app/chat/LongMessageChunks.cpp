#include "chat/LongMessageChunks.h"

#include <algorithm>
#include <cmath>

namespace yorb::chat {

QList<std::pair<qsizetype, qsizetype>> longMessageChunks(const QString& text) {
  QList<std::pair<qsizetype, qsizetype>> chunks;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = std::min(start + kLongMessageChunkUnits, text.size());
    // A piece of one lone high surrogate keeps it rather than never moving on.
    if (end < text.size() && text.at(end - 1).isHighSurrogate() && end - 1 > start) --end;
    chunks.append({start, end});
    start = end;
  }
  return chunks;
}

int longMessageContentHeight(int screenHeight) {
  return std::clamp(int(std::lround(screenHeight * 0.72)), 180, 720);
}

} // namespace yorb::chat
