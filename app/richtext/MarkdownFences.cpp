/*
 * Recognises the runs of backticks or tildes that open and close fenced code blocks, and reads the
 * language after them. fenceMarkerAt does the matching for opening lines and for isClosingFence,
 * while closesFence counts a plain run itself. The closing tests take the opening's character and
 * length and accept a longer run too.
 */
#include "richtext/MarkdownFences.h"

#include "core/text/TextTrim.h"

namespace yorb::richtext {

namespace {

bool isFenceChar(QChar c) {
  return c == u'`' || c == u'~';
}

} // namespace

std::optional<FenceMarker> fenceMarkerAt(QStringView s) {
  qsizetype plain = 0;
  while (plain < s.size() && isFenceChar(s[plain]))
    ++plain;
  if (plain >= 3) {
    for (qsizetype i = 1; i < plain; ++i) {
      if (s[i] != s[0]) return std::nullopt;
    }
    return FenceMarker{s[0], plain, plain};
  }
  qsizetype pairs = 0;
  // The bound keeps a trailing backslash from causing a read past the end. Three escaped backticks
  // give length 3 but occupy 6 characters.
  while (2 * pairs + 1 < s.size() && s[2 * pairs] == u'\\' && isFenceChar(s[2 * pairs + 1])) {
    ++pairs;
  }
  if (pairs >= 3) {
    for (qsizetype i = 1; i < pairs; ++i) {
      if (s[2 * i + 1] != s[1]) return std::nullopt;
    }
    return FenceMarker{s[1], pairs, 2 * pairs};
  }
  return std::nullopt;
}

std::optional<FenceOpening> openingFenceOf(QStringView line) {
  const QStringView rest = text::trimStartView(line);
  if (rest.isEmpty() || line.size() - rest.size() > 3) return std::nullopt;
  const auto marker = fenceMarkerAt(rest);
  if (!marker) return std::nullopt;
  return FenceOpening{marker->character, marker->length};
}

QString openingFenceInfo(QStringView line, FenceOpening fence) {
  const QStringView rest = text::trimStartView(line);
  const auto marker = fenceMarkerAt(rest);
  // The length must match exactly here: a run of 4 gives no info for a fence of 3.
  if (!marker || marker->character != fence.character || marker->length != fence.length) {
    return {};
  }
  return text::trimmedView(rest.sliced(marker->occupied)).toString().toLower();
}

bool isClosingFence(QStringView line, QChar character, qsizetype length) {
  qsizetype spaces = 0;
  while (spaces < line.size() && line[spaces] == u' ')
    ++spaces;
  if (spaces > 3 || spaces == line.size()) return false;
  const QStringView rest = line.sliced(spaces);
  const auto marker = fenceMarkerAt(rest);
  return marker && marker->character == character && marker->length >= length &&
         isClosingFenceTail(rest.sliced(marker->occupied));
}

bool closesFence(QStringView s, QChar character, qsizetype length) {
  qsizetype run = 0;
  while (run < s.size() && s[run] == character)
    ++run;
  return run >= length && isClosingFenceTail(s.sliced(run));
}

QString fenceLanguage(QStringView info) {
  const QStringView t = text::trimmedView(info);
  qsizetype end = 0;
  while (end < t.size() && !text::isTrimSpace(t[end].unicode()))
    ++end;
  // Lower-casing comes first so that "Language-CPP title" also loses its prefix and gives "cpp"; 9
  // is the length of "language-".
  QString word = t.first(end).toString().toLower();
  if (word.startsWith(u"language-")) word.remove(0, 9);
  return word;
}

// Compares case-sensitively, so it expects the lower-case form that fenceLanguage returns; an
// empty language counts as prose.
bool isPlainFenceLanguage(QStringView language) {
  return language.isEmpty() || language == u"markdown" || language == u"md" ||
         language == u"text" || language == u"plain" || language == u"plaintext";
}

} // namespace yorb::richtext
