/*
 * Decodes each chunk and cuts the text at "\n", holding the unfinished rest in partial_ until a
 * later chunk or close() completes it.
 */
#include "agentrun/SseLineSplitter.h"

namespace yorb::agentrun {

SseLineSplitter::SseLineSplitter() = default;

QStringList SseLineSplitter::addBytes(QByteArrayView chunk) {
  QStringList lines;
  if (chunk.isEmpty() || hasError()) return lines;
  // Converting to QString is what runs the decoder, so hasError() is meaningful only afterwards.
  const QString piece = decoder_.decode(chunk);
  if (decoder_.hasError()) {
    error_ = QStringLiteral("invalid UTF-8 in response stream");
    return lines;
  }
  takeText(piece, lines);
  return lines;
}

QStringList SseLineSplitter::close() {
  QStringList lines;
  if (hasError()) return lines;
  if (decoder_.isInsideCharacter()) {
    error_ = QStringLiteral("incomplete UTF-8 character at end of response stream");
    return lines;
  }
  if (!partial_.isEmpty()) lines << std::exchange(partial_, QString());
  return lines;
}

// With "da" held, the piece "ta: x\nda" yields "data: x" and leaves "da" held again. Blank lines
// come out as empty strings.
void SseLineSplitter::takeText(const QString& piece, QStringList& lines) {
  if (piece.isEmpty()) return;
  qsizetype from = 0;
  for (qsizetype at = piece.indexOf(u'\n'); at >= 0; at = piece.indexOf(u'\n', from)) {
    partial_.append(QStringView(piece).mid(from, at - from));
    lines << std::exchange(partial_, QString());
    from = at + 1;
  }
  partial_.append(QStringView(piece).mid(from));
}

} // namespace yorb::agentrun
