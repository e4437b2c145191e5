#include "richtext/ChatMathLines.h"

#include "core/text/TextTrim.h"

namespace yorb::richtext::mathlines {

namespace {

// ECMAScript's "\s": white space and line terminators (U+0085 is neither).
bool isPatternSpace(char16_t c) {
  return c != 0x85 && text::isTrimSpace(c);
}
bool isLineTerminator(char16_t c) {
  return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// What "." matches throughout.
bool holdsNoLineTerminator(QStringView s) {
  for (const QChar c : s)
    if (isLineTerminator(c.unicode())) return false;
  return true;
}

// Where the line's characters start after "^\s*" and end before "\s*$"; both are the line's end
// on a line of white space only.
struct Bounds {
  qsizetype first = 0;
  qsizetype end = 0;
};

Bounds boundsOf(QStringView line) {
  Bounds b{0, line.size()};
  while (b.first < line.size() && isPatternSpace(line[b.first].unicode()))
    ++b.first;
  while (b.end > b.first && isPatternSpace(line[b.end - 1].unicode()))
    --b.end;
  return b;
}

bool markerAt(QStringView line, qsizetype at, QStringView marker) {
  return at >= 0 && at + 2 <= line.size() && line[at] == marker[0] && line[at + 1] == marker[1];
}

} // namespace

bool opensDisplayMath(QStringView line) {
  const qsizetype first = boundsOf(line).first;
  return markerAt(line, first, u"$$") || markerAt(line, first, u"\\[");
}

std::optional<QStringView> oneLineDisplayMath(QStringView line, bool brackets) {
  // Only white space may follow the closer, and the closer is no white space: it ends where the
  // line's characters end, and the lazy group runs up to it.
  const Bounds b = boundsOf(line);
  if (b.end - b.first < 5 || !markerAt(line, b.first, brackets ? u"\\[" : u"$$") ||
      !markerAt(line, b.end - 2, brackets ? u"\\]" : u"$$"))
    return std::nullopt;
  const QStringView inner = line.sliced(b.first + 2, b.end - 2 - (b.first + 2));
  if (!holdsNoLineTerminator(inner)) return std::nullopt;
  return inner;
}

std::optional<QStringView> openingWithText(QStringView line) {
  const qsizetype first = boundsOf(line).first;
  if (!markerAt(line, first, u"$$") || first + 2 == line.size()) return std::nullopt;
  const QStringView rest = line.sliced(first + 2);
  if (!holdsNoLineTerminator(rest)) return std::nullopt;
  return rest;
}

std::optional<QStringView> closingWithText(QStringView line) {
  const qsizetype end = boundsOf(line).end;
  if (!markerAt(line, end - 2, u"$$")) return std::nullopt;
  const QStringView before = line.first(end - 2);
  if (!holdsNoLineTerminator(before)) return std::nullopt;
  return before;
}

bool isBareMarker(QStringView line, QStringView marker) {
  const Bounds b = boundsOf(line);
  return b.end - b.first == 2 && markerAt(line, b.first, marker);
}

std::optional<EnvironmentOpening> environmentOpening(QStringView line) {
  constexpr QStringView begin = u"\\begin{";
  const qsizetype first = boundsOf(line).first;
  if (!line.sliced(first).startsWith(begin)) return std::nullopt;
  const qsizetype nameStart = first + begin.size();
  qsizetype nameEnd = nameStart;
  while (nameEnd < line.size()) {
    const char16_t c = line[nameEnd].unicode();
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'*')) break;
    ++nameEnd;
  }
  if (nameEnd == nameStart || nameEnd == line.size() || line[nameEnd] != u'}') return std::nullopt;
  const QStringView rest = line.sliced(nameEnd + 1);
  if (!holdsNoLineTerminator(rest)) return std::nullopt;
  return EnvironmentOpening{line.sliced(nameStart, nameEnd - nameStart), rest};
}

} // namespace yorb::richtext::mathlines
