#include "diagrams/parse/MermaidFlowEdge.h"

#include "diagrams/parse/MermaidParser.h"

namespace yorb::diagrams {

using namespace Qt::StringLiterals;
using S = ChatMermaidEdgeStyle;

namespace {

// An arrow form: `lead`, then at least `min` of `body`, then `tail`. Written out rather than as
// the patterns "^<-\.+->", "^={2,}>", ... because a pattern engine looks ahead for a required
// character on every call, which costs thousands of steps per arrow on a long statement. The
// body character never starts the tail, so the greedy run is the only way each form can match.
struct ArrowRow {
  const char16_t* lead;
  char16_t body;
  int min;
  const char16_t* tail;
  S style;
};

// Tried top row first; a two-headed arrow takes the style of its one-headed form.
constexpr ArrowRow kArrowRows[] = {
    {u"<-", u'.', 1, u"->", S::dashedArrow}, {u"<", u'=', 2, u">", S::thickArrow},
    {u"<", u'-', 2, u">", S::solidArrow},    {u"o", u'-', 2, u"o", S::circle},
    {u"x", u'-', 2, u"x", S::cross},         {u"o", u'-', 2, u">", S::circle},
    {u"x", u'-', 2, u">", S::cross},         {u"-", u'.', 1, u"->", S::dashedArrow},
    {u"-", u'.', 1, u"-", S::solidLine},     {u"", u'=', 2, u">", S::thickArrow},
    {u"", u'=', 3, u"", S::solidLine},       {u"", u'-', 2, u">", S::solidArrow},
    {u"", u'-', 2, u"o", S::circle},         {u"", u'-', 2, u"x", S::cross},
    {u"", u'-', 3, u"", S::solidLine},
};

// The length of the row's arrow at the start of `s`, or 0.
qsizetype arrowLength(QStringView s, const ArrowRow& row) {
  const QStringView lead(row.lead), tail(row.tail);
  if (!s.startsWith(lead)) return 0;
  qsizetype i = lead.size();
  while (i < s.size() && s[i] == row.body)
    ++i;
  if (i - lead.size() < row.min || !s.sliced(i).startsWith(tail)) return 0;
  return i + tail.size();
}

qsizetype runLength(QStringView s, qsizetype from, QChar c) {
  qsizetype i = from;
  while (i < s.size() && s[i] == c)
    ++i;
  return i - from;
}

QChar at(QStringView s, qsizetype i) {
  return i >= 0 && i < s.size() ? s[i] : QChar();
}

// The closing part of an in-arrow label, at `t`; its length or 0.
//  form 0 (after "--"): "-{2,}>", "-{2,}o", "-{2,}x" or "-{3,}";
//  form 1 (after "-."): "\.-*->";  form 2 (after "=="): "=+>".
qsizetype tailAt(QStringView s, int form, qsizetype t) {
  switch (form) {
  case 0: {
    if (at(s, t) != u'-') return 0;
    const qsizetype r = runLength(s, t, u'-');
    const QChar next = at(s, t + r);
    if (r >= 2 && (next == u'>' || next == u'o' || next == u'x')) return r + 1;
    return r >= 3 ? r : 0;
  }
  case 1: {
    if (at(s, t) != u'.') return 0;
    const qsizetype r = runLength(s, t + 1, u'-');
    return r >= 1 && at(s, t + 1 + r) == u'>' ? r + 2 : 0;
  }
  default: {
    if (at(s, t) != u'=') return 0;
    const qsizetype r = runLength(s, t, u'=');
    return at(s, t + r) == u'>' ? r + 1 : 0;
  }
  }
}

bool skipEdgeId(MermaidTextCursor& c) {
  qsizetype i = c.pos;
  const QString& s = c.text();
  while (i < s.size() && isRegexWordChar(s[i]))
    ++i;
  if (i == c.pos || at(s, i) != u'@') return false;
  const QChar next = at(s, i + 1);
  if (next != u'-' && next != u'=' && next != u'<') return false;
  c.pos = i + 1;
  return true;
}

} // namespace

qsizetype MermaidEdgeReader::firstTail(QStringView s, int form, qsizetype from) {
  Scan& scan = tails_[form];
  if (scan.from >= 0 && from >= scan.from && (scan.hit < 0 || from <= scan.hit)) return scan.hit;
  const QChar lead = form == 0 ? u'-' : form == 1 ? u'.' : u'=';
  qsizetype hit = -1;
  for (qsizetype t = from; t < s.size();) {
    if (s[t] != lead) {
      ++t;
      continue;
    }
    if (tailAt(s, form, t) > 0) {
      hit = t;
      break;
    }
    // Later starts inside the same run have a shorter rest of it, so they fail as well.
    t += form == 1 ? 1 + runLength(s, t + 1, u'-') : runLength(s, t, lead);
  }
  scan = {from, hit};
  return hit;
}

qsizetype MermaidEdgeReader::firstPipe(QStringView s, qsizetype from) {
  if (pipes_.from >= 0 && from >= pipes_.from && (pipes_.hit < 0 || from <= pipes_.hit))
    return pipes_.hit;
  pipes_ = {from, s.indexOf(u'|', from)};
  return pipes_.hit;
}

// The arrows with the label inside, as the backtracking patterns
//   "^--\s*(?:\|([^|]+)\||([^|]+?))\s*(-{2,}>|-{2,}o|-{2,}x|-{3,})",
//   "^-\.\s*(?:\|([^|]+)\||([^|]+?))\s*\.-*->" and "^==\s*(?:\|([^|]+)\||([^|]+?))\s*=+>"
// would match them, written out so that a long statement is not searched again at every arrow.
std::optional<ChatMermaidEdgeKind> MermaidEdgeReader::readLabelledArrow(MermaidTextCursor& c,
                                                                        int form) {
  static constexpr const char16_t* kPrefix[] = {u"--", u"-.", u"=="};
  if (!c.startsWith(kPrefix[form])) return std::nullopt;
  const QStringView s = c.text();
  const qsizetype a = c.pos + 2;
  qsizetype g = a;
  while (g < s.size() && isRegexSpace(s[g].unicode()))
    ++g;

  qsizetype labelStart = -1, labelEnd = -1, tail = -1;
  if (at(s, g) == u'|') {
    const qsizetype h = s.indexOf(u'|', g + 1);
    if (h > g + 1) {
      qsizetype j = h + 1;
      while (j < s.size() && isRegexSpace(s[j].unicode()))
        ++j;
      if (tailAt(s, form, j) > 0) {
        labelStart = g + 1;
        labelEnd = h;
        tail = j;
      }
    }
  }
  if (tail < 0) {
    // The shortest label without "|" that a closing part follows, blanks between them excluded.
    const qsizetype t = firstTail(s, form, g + 1);
    const qsizetype pipe = t >= 0 ? firstPipe(s, g) : -1;
    if (t >= 0 && (pipe < 0 || pipe >= t)) {
      qsizetype q = t;
      while (q > g + 1 && isRegexSpace(s[q - 1].unicode()))
        --q;
      labelStart = g;
      labelEnd = q;
      tail = t;
    } else if (g > a && tailAt(s, form, g) > 0) {
      // Only blanks between the two halves: the label is the last of them.
      labelStart = g - 1;
      labelEnd = g;
      tail = g;
    }
  }
  if (tail < 0) return std::nullopt;
  const qsizetype end = tail + tailAt(s, form, tail);
  ChatMermaidEdgeKind kind;
  if (form == 0) {
    const QChar last = s[end - 1];
    kind.style = last == u'>'   ? S::solidArrow
                 : last == u'o' ? S::circle
                 : last == u'x' ? S::cross
                                : S::solidLine;
  } else {
    kind.style = form == 1 ? S::dashedArrow : S::thickArrow;
  }
  const QString label = MermaidParser::cleanLabel(s.sliced(labelStart, labelEnd - labelStart));
  if (!label.isEmpty()) kind.label = label;
  c.pos = end;
  c.skipBlanks();
  return kind;
}

std::optional<ChatMermaidEdgeKind> MermaidEdgeReader::read(MermaidTextCursor& c) {
  c.skipBlanks();
  if (skipEdgeId(c)) c.skipBlanks();
  const QStringView rest = c.rest();
  for (const ArrowRow& row : kArrowRows) {
    const qsizetype length = arrowLength(rest, row);
    if (length == 0) continue;
    c.pos += length;
    c.skipBlanks();
    ChatMermaidEdgeKind kind{row.style, std::nullopt};
    if (c.peek() == u'|') {
      const qsizetype close = c.text().indexOf(u'|', c.pos + 1);
      if (close < 0) return std::nullopt;
      const QString label =
          MermaidParser::cleanLabel(QStringView(c.text()).sliced(c.pos + 1, close - c.pos - 1));
      if (label.isEmpty()) return std::nullopt;
      kind.label = label;
      c.pos = close + 1;
      c.skipBlanks();
    }
    return kind;
  }
  for (int form = 0; form < 3; ++form) {
    if (auto kind = readLabelledArrow(c, form)) return kind;
  }
  if (c.startsWith(u"--")) {
    c.pos += 2;
    c.skipBlanks();
    return ChatMermaidEdgeKind{S::solidLine, std::nullopt};
  }
  return std::nullopt;
}

std::optional<ChatMermaidEdgeKind> MermaidParser::parseEdge(MermaidTextCursor& cursor) {
  return MermaidEdgeReader().read(cursor);
}

} // namespace yorb::diagrams
