#include "richtext/MarkdownBlockLines.h"

#include "core/text/TextTrim.h"
#include "richtext/MarkdownText.h"

namespace yorb::richtext::mdblock {

using namespace mdtext;
using text::EcmaRegex;

const EcmaRegex& htmlBlockOpen(int type) {
  static const QString openTag = QStringLiteral(
      R"(<[A-Za-z][A-Za-z0-9-]*(?:\s+[a-zA-Z_:][a-zA-Z0-9:._-]*(?:\s*=\s*(?:[^"'=<>`\x00-\x20]+|'[^']*'|"[^"]*"))?)*\s*/?>)");
  static const EcmaRegex res[7] = {
      EcmaRegex(uR"(^<(?:script|pre|textarea|style)(?:\s|>|$))", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(^<!--)"),
      EcmaRegex(uR"(^<[?])"),
      EcmaRegex(uR"(^<![A-Za-z])"),
      EcmaRegex(uR"(^<!\[CDATA\[)"),
      EcmaRegex(
          uR"(^<[/]?(?:address|article|aside|base|basefont|blockquote|body|caption|center|col|colgroup|dd|details|dialog|dir|div|dl|dt|fieldset|figcaption|figure|footer|form|frame|frameset|h[123456]|head|header|hr|html|iframe|legend|li|link|main|menu|menuitem|nav|noframes|ol|optgroup|option|p|param|search|section|summary|table|tbody|td|tfoot|th|thead|title|tr|track|ul)(?:\s|[/]?[>]|$))",
          EcmaRegex::ignoreCase),
      EcmaRegex(QStringLiteral("^(?:") + openTag +
                    QStringLiteral(R"(|</[A-Za-z][A-Za-z0-9-]*\s*>)\s*$)"),
                EcmaRegex::ignoreCase),
  };
  return res[type - 1];
}

const EcmaRegex& htmlBlockClose(int type) {
  static const EcmaRegex res[5] = {
      EcmaRegex(uR"(</(?:script|pre|textarea|style)>)", EcmaRegex::ignoreCase),
      EcmaRegex(uR"(-->)"),
      EcmaRegex(uR"(\?>)"),
      EcmaRegex(uR"(>)"),
      EcmaRegex(uR"(\]\]>)"),
  };
  return res[type - 1];
}

// "^(?:(?:\*[ \t]*){3,}|(?:_[ \t]*){3,}|(?:-[ \t]*){3,})$" by hand: a list item or an emphasised
// line is tested on every line that starts like one.
bool isThematicBreak(QStringView s) {
  if (s.isEmpty()) return false;
  const QChar marker = s[0];
  if (marker != u'*' && marker != u'_' && marker != u'-') return false;
  int count = 0;
  for (const QChar c : s) {
    if (c == marker)
      ++count;
    else if (c != u' ' && c != u'\t')
      return false;
  }
  return count >= 3;
}

// "^#{1,6}(?:[ \t]+|$)" by hand: the heading's level, and the length of the opening with its
// white space; 0 when the line opens no heading.
qsizetype atxOpening(QStringView s, int* level) {
  qsizetype n = 0;
  while (n < s.size() && s[n] == u'#')
    ++n;
  if (n < 1 || n > 6) return 0;
  qsizetype end = n;
  while (end < s.size() && (s[end] == u' ' || s[end] == u'\t'))
    ++end;
  if (end == n && end < s.size()) return 0;
  *level = int(n);
  return end;
}

// "^`{3,}(?!.*`)|^~{3,}" by hand; "." stops at a line terminator, as in ECMAScript.
qsizetype fenceOpening(QStringView s) {
  if (s.isEmpty() || (s[0] != u'`' && s[0] != u'~')) return 0;
  const QChar marker = s[0];
  qsizetype n = 0;
  while (n < s.size() && s[n] == marker)
    ++n;
  if (n < 3) return 0;
  if (marker == u'`') {
    for (qsizetype i = n; i < s.size(); ++i) {
      const char16_t c = s[i].unicode();
      if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) break;
      if (c == u'`') return 0;
    }
  }
  return n;
}

// "^(?:=+|-+)[ \t]*$" by hand.
bool isSetextUnderline(QStringView s) {
  if (s.isEmpty() || (s[0] != u'=' && s[0] != u'-')) return false;
  qsizetype i = 0;
  while (i < s.size() && s[i] == s[0])
    ++i;
  while (i < s.size() && isSpaceOrTab(s[i].unicode()))
    ++i;
  return i == s.size();
}

// "^\[\^([^\]\s]+)\]:" by hand, "\s" being ECMAScript's white space.
qsizetype footnoteDefinitionOpening(QStringView s, QStringView* label) {
  if (s.size() < 5 || s[0] != u'[' || s[1] != u'^') return 0;
  qsizetype i = 2;
  while (i < s.size() && s[i] != u']' &&
         !(s[i] != QChar(0x85) && text::isTrimSpace(s[i].unicode())))
    ++i;
  if (i == 2 || i + 1 >= s.size() || s[i] != u']' || s[i + 1] != u':') return 0;
  *label = s.sliced(2, i - 2);
  return i + 2;
}

// The replacements of "^[ \t]*#+[ \t]*$" and then of "[ \t]+#+[ \t]*$" by nothing, by hand.
QStringView withoutClosingHashes(QStringView s) {
  qsizetype end = s.size();
  while (end > 0 && isSpaceOrTab(s[end - 1].unicode()))
    --end;
  qsizetype hashes = end;
  while (hashes > 0 && s[hashes - 1] == u'#')
    --hashes;
  if (hashes == end) return s;
  qsizetype before = hashes;
  while (before > 0 && isSpaceOrTab(s[before - 1].unicode()))
    --before;
  if (before == 0) return s.first(0); // nothing but the closing sequence
  return before == hashes ? s : s.first(before);
}

} // namespace yorb::richtext::mdblock
