/*
 * Builds the texts typed during a walk: three out of four are a ready word, the rest a shape
 * repeated to a random length. Every choice draws from the generator the caller passes in, so the
 * same generator state gives the same text, and an added or reordered draw changes what a seed
 * replays.
 */
#include "WalkTexts.h"

#include <QStringList>

namespace yorb::test {

namespace {

// Takes exactly one draw; bound must not be zero.
std::uint64_t below(std::mt19937_64& rng, std::uint64_t bound) {
  return rng() % bound;
}

// Lengths around the steps where buffers grow, then any length up to 5 000.
int walkLength(std::mt19937_64& rng) {
  static const int edges[] = {1,    2,    5,    63,   64,   65,   255,  256,  1023,
                              1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097, 5000};
  if (below(rng, 2) == 0) return edges[below(rng, std::size(edges))];
  return 1 + int(below(rng, 5000));
}

// Repeats whole pieces up to or past length, then cuts. With an emoji first and length 1, the cut
// would fall between its two UTF-16 units, so end moves to 2; a result can thus be one unit longer
// than asked.
QString repeatTo(const QString& piece, int length) {
  QString out;
  out.reserve(length + piece.size());
  while (out.size() < length)
    out += piece;
  // Never cut a surrogate pair in two.
  int end = length;
  if (end < out.size() && out[end].isLowSurrogate()) ++end;
  return out.left(end);
}

} // namespace

QString walkText(std::mt19937_64& rng) {
  static const QStringList words = {
      QStringLiteral("hello"),
      QStringLiteral("ok"),
      QStringLiteral("see you"),
      QStringLiteral("approve"),
      QStringLiteral("**bold** _it_"),
      QStringLiteral("`code`"),
      QStringLiteral("@ada"),
      QStringLiteral("https://example.com/a?b=c"),
      QStringLiteral("😀"),
      QStringLiteral("👍🏽🇫🇷"),
      QStringLiteral("مرحبا"),
      QStringLiteral("שלום עולם"),
      QStringLiteral("你好，世界"),
      QStringLiteral("x"),
      QStringLiteral("# Title"),
      QStringLiteral("$e^{i\\pi}+1=0$"),
  };
  if (below(rng, 4) != 0) return words[qsizetype(below(rng, std::uint64_t(words.size())))];
  static const QStringList shapes = {
      QStringLiteral("The quick brown fox jumps over the lazy dog. "),
      QStringLiteral("a"),
      QStringLiteral("- an item of a list\n"),
      QStringLiteral("| cell | cell |\n"),
      QStringLiteral("$$\\frac{a}{b} + \\sqrt{x}$$ "),
      QStringLiteral("😀👍🏽🇫🇷 "),
      QStringLiteral("مرحبا بالعالم، هذا نص طويل. "),
      QStringLiteral("```\nint main() {}\n```\n"),
  };
  const QString& shape = shapes[qsizetype(below(rng, std::uint64_t(shapes.size())))];
  return repeatTo(shape, walkLength(rng));
}

} // namespace yorb::test
