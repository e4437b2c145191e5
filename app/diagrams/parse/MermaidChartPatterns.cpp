#include "diagrams/parse/MermaidChartPatterns.h"

#include "diagrams/parse/MermaidTextCursor.h"

namespace yorb::diagrams::MermaidChartPatterns {

namespace {

bool isSpace(QChar c) {
  return isRegexSpace(c.unicode());
}

qsizetype skipSpaces(QStringView s, qsizetype i) {
  while (i < s.size() && isSpace(s[i]))
    ++i;
  return i;
}

// Where a lazy "(...+?)\s*" stops when the next token sits at `next`: at the start of the blank
// run before `next`, yet after at least one character.
qsizetype lazyEnd(QStringView s, qsizetype next) {
  qsizetype e = next;
  while (e > 0 && isSpace(s[e - 1]))
    --e;
  return qMax<qsizetype>(1, e);
}

// "-?[0-9]*\.?[0-9]+" over the whole text.
bool isPointNumber(QStringView s) {
  qsizetype i = 0;
  if (i < s.size() && s[i] == u'-') ++i;
  auto digits = [&] {
    const qsizetype from = i;
    while (i < s.size() && isAsciiDigit(s[i]))
      ++i;
    return i - from;
  };
  const qsizetype whole = digits();
  if (i < s.size() && s[i] == u'.') {
    ++i;
    return digits() > 0 && i == s.size();
  }
  return whole > 0 && i == s.size();
}

// A blank-padded point number: the number without its padding, or nothing.
std::optional<QStringView> paddedPointNumber(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isSpace(s[b]))
    ++b;
  while (e > b && isSpace(s[e - 1]))
    --e;
  const QStringView n = s.sliced(b, e - b);
  if (!isPointNumber(n)) return std::nullopt;
  return n;
}

} // namespace

std::optional<QuadrantCaption> matchQuadrantCaption(QStringView s) {
  if (!s.startsWith(u"quadrant-") || s.size() < 10) return std::nullopt;
  const char16_t q = s[9].unicode();
  if (q < u'1' || q > u'4') return std::nullopt;
  const qsizetype a = 10, n = s.size();
  const qsizetype b = skipSpaces(s, a);
  if (b == a) return std::nullopt;
  if (b < n) {
    if (hasRegexLineTerminator(s.sliced(b))) return std::nullopt;
    return QuadrantCaption{q - u'0', s.sliced(b)};
  }
  // Blanks to the end: "\s+" gives its last character back to "(.+)".
  if (n - a >= 2 && !isRegexLineTerminator(s[n - 1].unicode()))
    return QuadrantCaption{q - u'0', s.sliced(n - 1)};
  return std::nullopt;
}

std::optional<QuadrantPoint> matchQuadrantPoint(QStringView s) {
  const qsizetype n = s.size();
  if (n == 0 || s[n - 1] != u']') return std::nullopt;
  // The bracket holds only blanks, digits, points, minus signs and one comma, so it opens at
  // the last "[".
  const qsizetype open = s.lastIndexOf(u'[');
  if (open < 0) return std::nullopt;
  const QStringView inner = s.sliced(open + 1, n - open - 2);
  const qsizetype comma = inner.indexOf(u',');
  if (comma < 0) return std::nullopt;
  const auto x = paddedPointNumber(inner.first(comma));
  const auto y = paddedPointNumber(inner.sliced(comma + 1));
  if (!x || !y) return std::nullopt;
  qsizetype colon = open - 1;
  while (colon >= 0 && isSpace(s[colon]))
    --colon;
  if (colon < 1 || s[colon] != u':') return std::nullopt;
  const QStringView label = s.first(lazyEnd(s, colon));
  if (hasRegexLineTerminator(label)) return std::nullopt;
  return QuadrantPoint{label, *x, *y};
}

std::optional<RadarAxis> matchRadarAxis(QStringView s) {
  const qsizetype n = s.size();
  if (n == 0) return std::nullopt;
  qsizetype b = 0;
  while (b < n && s[b] != u'[' && s[b] != u']')
    ++b;
  if (b == n) return RadarAxis{s.first(lazyEnd(s, n)), std::nullopt};
  if (b == 0 || s[b] == u']') return std::nullopt;
  if (s[n - 1] != u']' || n - 1 == b) return std::nullopt;
  const QStringView label = s.sliced(b + 1, n - b - 2);
  if (hasRegexLineTerminator(label)) return std::nullopt;
  return RadarAxis{s.first(lazyEnd(s, b)), label};
}

std::optional<RadarCurve> matchRadarCurve(QStringView s) {
  const qsizetype n = s.size();
  if (n == 0 || s[n - 1] != u'}') return std::nullopt;
  qsizetype b = 0;
  while (b < n && s[b] != u'[' && s[b] != u'{')
    ++b;
  if (b == n || b == 0) return std::nullopt;
  const QStringView id = s.first(lazyEnd(s, b));
  const qsizetype lastTerm = lastRegexLineTerminator(s);
  if (s[b] == u'{') {
    if (lastTerm > b) return std::nullopt;
    return RadarCurve{id, std::nullopt, s.sliced(b + 1, n - b - 2)};
  }
  // The label ends at the first "]" that a brace body follows.
  for (qsizetype r = b + 1; r < n && !isRegexLineTerminator(s[r].unicode()); ++r) {
    if (s[r] != u']') continue;
    const qsizetype q = skipSpaces(s, r + 1);
    if (q < n && s[q] == u'{' && lastTerm <= q)
      return RadarCurve{id, s.sliced(b + 1, r - b - 1), s.sliced(q + 1, n - q - 2)};
  }
  return std::nullopt;
}

std::optional<JourneyTask> matchJourneyTask(QStringView s) {
  const qsizetype n = s.size();
  qsizetype firstTerm = 0;
  while (firstTerm < n && !isRegexLineTerminator(s[firstTerm].unicode()))
    ++firstTerm;
  const qsizetype lastTerm = lastRegexLineTerminator(s);
  // The greedy name takes the last colon that the rest of the pattern accepts.
  for (qsizetype c1 = qMin(firstTerm, n - 1); c1 >= 1; --c1) {
    if (s[c1] != u':') continue;
    const qsizetype d = skipSpaces(s, c1 + 1);
    if (d >= n || s[d] < u'0' || s[d] > u'9') continue;
    const qsizetype c2 = skipSpaces(s, d + 1);
    if (c2 >= n || s[c2] != u':') continue;
    const qsizetype q = skipSpaces(s, c2 + 1);
    const int digit = s[d].unicode() - u'0';
    if (q < n) {
      if (lastTerm < q) return JourneyTask{s.first(c1), digit, s.sliced(q)};
    } else if (n - 1 > c2 && !isRegexLineTerminator(s[n - 1].unicode())) {
      return JourneyTask{s.first(c1), digit, s.sliced(n - 1)};
    }
  }
  return std::nullopt;
}

} // namespace yorb::diagrams::MermaidChartPatterns
