/*
 * Scans the label, destination and title of a link by hand, each reader handing on the position it
 * reached. A backslash before ASCII punctuation hides that character from the scan, so an escaped
 * closer never ends a piece. Out parameters are written only on success, and a reference
 * definition is stored only after all of it has proved valid.
 */
#include "richtext/MarkdownLinkReader.h"

#include "richtext/MarkdownText.h"

namespace yorb::richtext {

using namespace mdtext;

qsizetype MarkdownLinkReader::readLabel(QStringView s, qsizetype at) {
  if (at >= s.size() || s[at] != u'[') return -1;
  // With the opening bracket at 0, a closing one at 1000 is still accepted, which leaves 999
  // characters between them.
  for (qsizetype i = at + 1; i < s.size() && i - at <= 1000; ++i) {
    const char16_t c = s[i].unicode();
    if (c == u'\\' && i + 1 < s.size() && isAsciiPunctuation(s[i + 1].unicode()))
      ++i;
    else if (c == u'[')
      return -1;
    else if (c == u']')
      return i + 1;
  }
  return -1;
}

qsizetype MarkdownLinkReader::readDestination(QStringView s, qsizetype pos, QString* out) {
  if (pos < s.size() && s[pos] == u'<') {
    for (qsizetype i = pos + 1; i < s.size();) {
      const char16_t c = s[i].unicode();
      if (c == u'\\' && i + 1 < s.size() && isAsciiPunctuation(s[i + 1].unicode())) {
        i += 2;
      } else if (c == u'>') {
        *out = normalizedUri(unescaped(s.sliced(pos + 1, i - pos - 1)));
        return i + 1;
      } else if (c == u'<' || c == u'\n') {
        return -1;
      } else {
        ++i;
      }
    }
    // An unclosed "<" fails outright and is not tried again as a bare run.
    return -1;
  }
  int open = 0;
  qsizetype i = pos;
  while (i < s.size()) {
    const char16_t c = s[i].unicode();
    if (c == u'\\' && i + 1 < s.size() && isAsciiPunctuation(s[i + 1].unicode())) {
      i += 2;
    } else if (c == u'(') {
      // Deeper nesting makes no destination: without the limit every "](" of a long unbalanced
      // text would scan to its end.
      if (++open > 32) return -1;
      ++i;
    } else if (c == u')') {
      // An unmatched ")" is left unread for the caller: in "(/a(b))" read from 1, the destination
      // is "/a(b)" and the result is 6, the outer parenthesis.
      if (open < 1) break;
      --open;
      ++i;
    } else if (c <= 0x20 || c == 0x7F) {
      break;
    } else {
      ++i;
    }
  }
  // A bare destination may be empty only right before a ")", as in "()".
  if (i == pos && !(i < s.size() && s[i] == u')')) return -1;
  if (open != 0) return -1;
  *out = normalizedUri(unescaped(s.sliced(pos, i - pos)));
  return i;
}

qsizetype MarkdownLinkReader::readTitle(QStringView s, qsizetype pos, QString* out) {
  if (pos >= s.size()) return -1;
  const char16_t open = s[pos].unicode();
  const char16_t close = open == u'(' ? u')' : open;
  if (open != u'"' && open != u'\'' && open != u'(') return -1;
  for (qsizetype i = pos + 1; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c == u'\\' && i + 1 < s.size() && isAsciiPunctuation(s[i + 1].unicode())) {
      ++i;
    } else if (c == close) {
      *out = unescaped(s.sliced(pos + 1, i - pos - 1));
      return i + 1;
    } else if (open == u'(' && c == u'(') {
      return -1;
    }
  }
  return -1;
}

namespace {

qsizetype skipSpacesAndOneNewline(QStringView s, qsizetype i) {
  while (i < s.size() && isSpaceOrTab(s[i].unicode()))
    ++i;
  if (i < s.size() && s[i] == u'\n') {
    ++i;
    while (i < s.size() && isSpaceOrTab(s[i].unicode()))
      ++i;
  }
  return i;
}

// The position after trailing spaces and the line end at `i`, or -1 when other text follows.
qsizetype lineEndAfter(QStringView s, qsizetype i) {
  while (i < s.size() && isSpaceOrTab(s[i].unicode()))
    ++i;
  if (i >= s.size()) return i;
  return s[i] == u'\n' ? i + 1 : -1;
}

} // namespace

qsizetype
MarkdownLinkReader::readReferenceDefinition(QStringView s,
                                            QHash<QString, MarkdownLinkReference>& references) {
  const qsizetype labelEnd = readLabel(s, 0);
  if (labelEnd < 0 || labelEnd >= s.size() || s[labelEnd] != u':') return 0;
  // For "[ab]:" labelEnd is 4, so this takes the 2 characters from 1, without the brackets.
  const QStringView rawLabel = s.sliced(1, labelEnd - 2);
  qsizetype i = skipSpacesAndOneNewline(s, labelEnd + 1);
  QString dest;
  // One newline is already skipped, so another means a blank line before any destination.
  if (i < s.size() && s[i] == u'\n') return 0;
  i = readDestination(s, i, &dest);
  if (i < 0) return 0;
  const qsizetype beforeTitle = i;
  qsizetype j = skipSpacesAndOneNewline(s, i);
  QString title;
  qsizetype end = -1;
  // A title must be set apart by a space, tab or newline; text touching the destination is not
  // tried as one.
  if (j > beforeTitle) {
    const qsizetype afterTitle = readTitle(s, j, &title);
    if (afterTitle >= 0) end = lineEndAfter(s, afterTitle);
  }
  if (end < 0) {
    // Without a title (or with one that does not end its line) the destination must end it.
    title.clear();
    // For "[a]: /u" followed by a line with "t" in quotes and more text, the definition ends after
    // the first line and the second stays unread.
    end = lineEndAfter(s, beforeTitle);
  }
  if (end < 0) return 0;
  const QString label = normalizedLabel(rawLabel);
  if (label.isEmpty()) return 0;
  // A repeated label still counts as read, though its destination and title are discarded.
  if (!references.contains(label)) references.insert(label, {dest, title});
  return end;
}

} // namespace yorb::richtext
