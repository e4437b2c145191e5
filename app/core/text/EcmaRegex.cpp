/*
 * Rewrites an ECMAScript pattern into PCRE2 syntax once, at construction, and runs the matches and
 * replacements on the compiled result. Subjects with lone surrogates are matched through a
 * repaired copy of the same length, so positions found in the copy also hold in the original. The
 * template form of replace expands its template for each match and leaves the search loop to the
 * function form.
 */
#include "core/text/EcmaRegex.h"

namespace yorb::text {

namespace {

// ECMAScript's WhiteSpace and LineTerminator code points, written for a character class.
constexpr auto kSpaceSet =
    u"\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    u"\\x{205F}\\x{3000}\\x{FEFF}";
// Kept without brackets: `.` puts it in a negated class, the multiline `$` and `^` in a plain one.
constexpr auto kLineTerminators = u"\\n\\r\\x{2028}\\x{2029}";
// Everything outside kSpaceSet, as ranges: what `\S` stands for inside a character class, where
// a negated set cannot be nested (surrogates left out; subjects are made well-formed first).
constexpr auto kNonSpaceRanges =
    u"\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{21}-\\x{9F}\\x{A1}-\\x{167F}\\x{1681}-\\x{1FFF}"
    u"\\x{200B}-\\x{2027}\\x{202A}-\\x{202E}\\x{2030}-\\x{205E}\\x{2060}-\\x{2FFF}"
    u"\\x{3001}-\\x{D7FF}\\x{E000}-\\x{FEFE}\\x{FF00}-\\x{10FFFF}";

bool isHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

// One pass from left to right, with `inClass` as the only state. Without flags, `^a$` becomes
// `\Aa\z`.
QString EcmaRegex::translate(QStringView p, int flags) {
  QString out;
  out.reserve(p.size() + 16);
  const QString space = QString::fromUtf16(kSpaceSet);
  const QString terminators = QString::fromUtf16(kLineTerminators);
  bool inClass = false;
  for (qsizetype i = 0; i < p.size(); ++i) {
    const QChar c = p[i];
    // Escapes come before the class check and are consumed whole, so `\]` does not close a class
    // and `\[` does not open one. A backslash that ends the pattern is copied like any other
    // character.
    if (c == u'\\' && i + 1 < p.size()) {
      const QChar n = p[i + 1];
      if (n == u's') {
        out += inClass ? space : QStringLiteral("[") + space + QStringLiteral("]");
        ++i;
      } else if (n == u'S') {
        out += inClass ? QString::fromUtf16(kNonSpaceRanges)
                       : QStringLiteral("[^") + space + QStringLiteral("]");
        ++i;
      } else if (n == u'v') {
        // PCRE reads `\v` as any vertical white space, ECMAScript as U+000B alone.
        out += QStringLiteral("\\x{0B}");
        ++i;
      } else if (n == u'u' && i + 5 < p.size() && isHex(p[i + 2]) && isHex(p[i + 3]) &&
                 isHex(p[i + 4]) && isHex(p[i + 5])) {
        out += QStringLiteral("\\x{");
        out += p.mid(i + 2, 4);
        out += u'}';
        i += 5;
      } else if (n == u'u' && i + 2 < p.size() && p[i + 2] == u'{') {
        const qsizetype close = p.indexOf(u'}', i + 3);
        if (close < 0) {
          out += QStringLiteral("u");
          ++i;
        } else {
          out += QStringLiteral("\\x{");
          out += p.mid(i + 3, close - i - 3);
          out += u'}';
          i = close;
        }
      } else if (n == u'0' && (i + 2 >= p.size() || !p[i + 2].isDigit())) {
        // Only a `\0` with no digit after it is rewritten; `\01` is copied as it stands.
        out += QStringLiteral("\\x{0}");
        ++i;
      } else {
        out += c;
        out += n;
        ++i;
      }
      continue;
    }
    if (inClass) {
      // Inside a class `.`, `$` and `^` are plain characters, so `[.$]` passes through unchanged.
      if (c == u']') inClass = false;
      out += c;
      continue;
    }
    switch (c.unicode()) {
      case u'[':
        // ECMAScript's "[^]" is any character and "[]" never matches.
        if (p.mid(i, 3) == u"[^]") {
          out += QStringLiteral("[\\s\\S]");
          i += 2;
        } else if (p.mid(i, 2) == u"[]") {
          // An empty negative lookahead fails at every position.
          out += QStringLiteral("(?!)");
          i += 1;
        } else {
          inClass = true;
          out += c;
          // A "]" right after "[" or "[^" is a literal in PCRE but closes the class in
          // ECMAScript; both cases were handled above.
          if (i + 1 < p.size() && p[i + 1] == u'^') {
            out += u'^';
            ++i;
          }
        }
        break;
      case u'.':
        // The flag is written into the pattern as an inline group, since the constructor hands
        // only ignoreCase to Qt as an option.
        out += (flags & dotAll) ? QStringLiteral("(?s:.)")
                                : QStringLiteral("[^") + terminators + QStringLiteral("]");
        break;
      case u'$':
        // The multiline form is a lookahead, so the line terminator stays out of the match.
        out += (flags & multiline)
                   ? QStringLiteral("(?=[") + terminators + QStringLiteral("]|\\z)")
                   : QStringLiteral("\\z");
        break;
      case u'^':
        // The outer group keeps the `|` from splitting the rest of the pattern into alternatives.
        out += (flags & multiline)
                   ? QStringLiteral("(?:\\A|(?<=[") + terminators + QStringLiteral("]))")
                   : QStringLiteral("\\A");
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool EcmaRegex::isWellFormed(QStringView s) noexcept {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode())) return false;
      // Steps over the low half of a pair, so a low surrogate met by the loop itself is a lone
      // one.
      ++i;
    } else if (QChar::isLowSurrogate(c)) {
      return false;
    }
  }
  return true;
}

QString EcmaRegex::wellFormed(QStringView s) {
  QString out = s.toString();
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t c = out[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < out.size() &&
        QChar::isLowSurrogate(out[i + 1].unicode())) {
      ++i;
    } else if (QChar::isSurrogate(c)) {
      out[i] = QChar(QChar::ReplacementCharacter);
    }
  }
  return out;
}

// Tries the subject as it is and scans it only when the match comes back invalid, so ordinary text
// costs no extra pass.
QRegularExpressionMatch EcmaRegex::match(const QString& subject, qsizetype offset) const {
  QRegularExpressionMatch m = re_.match(subject, offset);
  if (m.isValid() || !re_.isValid() || isWellFormed(subject)) return m;
  return re_.match(wellFormed(subject), offset);
}

QRegularExpressionMatch EcmaRegex::match(QStringView subject, qsizetype offset) const {
  QRegularExpressionMatch m = re_.match(subject, offset);
  if (m.isValid() || !re_.isValid() || isWellFormed(subject)) return m;
  // The repaired copy is a temporary QString; the match made from it keeps its own hold on the
  // text.
  return re_.match(wellFormed(subject), offset);
}

QRegularExpressionMatchIterator EcmaRegex::globalMatch(const QString& subject,
                                                       qsizetype offset) const {
  // Checked beforehand, because an iterator finds later matches as it advances and could not be
  // restarted on a repaired copy halfway.
  if (isWellFormed(subject)) return re_.globalMatch(subject, offset);
  return re_.globalMatch(wellFormed(subject), offset);
}

EcmaRegex::EcmaRegex(QStringView pattern, int flags) {
  QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
  if (flags & ignoreCase) options |= QRegularExpression::CaseInsensitiveOption;
  re_ = QRegularExpression(translate(pattern, flags), options);
}

// `last` is where copied text ends and `from` where the next search starts; they differ after an
// empty match. Replacing `x*` in "ab" with "-" matches at 0, 1 and 2 and gives "-a-b-".
QString EcmaRegex::replace(const QString& subject,
                           const std::function<QString(const QRegularExpressionMatch&)>& replacement,
                           bool all) const {
  QString out;
  qsizetype last = 0;
  qsizetype from = 0;
  // Checked once here rather than by PCRE2 on every match of the loop.
  const QString checked = isWellFormed(subject) ? subject : wellFormed(subject);
  while (from <= subject.size()) {
    const QRegularExpressionMatch m = matchWellFormed(checked, from);
    if (!m.hasMatch()) break;
    // Text between matches comes from the original subject, so a lone surrogate there is kept.
    out += QStringView(subject).mid(last, m.capturedStart() - last);
    out += replacement(m);
    last = m.capturedEnd();
    if (!all) break;
    // An empty match moves on by one code unit, as ECMAScript's lastIndex does.
    from = m.capturedEnd() == m.capturedStart() ? m.capturedEnd() + 1 : m.capturedEnd();
  }
  // Holds when nothing matched, and also when an empty match at 0 was replaced by nothing; the
  // subject is the answer in both cases.
  if (last == 0 && out.isEmpty()) return subject;
  out += QStringView(subject).mid(last);
  return out;
}

QString EcmaRegex::replace(const QString& subject, QStringView tmpl, bool all) const {
  return replace(
      subject,
      [&](const QRegularExpressionMatch& m) {
        QString r;
        for (qsizetype i = 0; i < tmpl.size(); ++i) {
          const QChar c = tmpl[i];
          if (c != u'$' || i + 1 >= tmpl.size()) {
            r += c;
            continue;
          }
          const QChar n = tmpl[i + 1];
          if (n == u'$') {
            r += u'$';
            ++i;
          } else if (n == u'&') {
            r += m.capturedView();
            ++i;
          } else if (n == u'`') {
            r += QStringView(subject).left(m.capturedStart());
            ++i;
          } else if (n == u'\'') {
            r += QStringView(subject).mid(m.capturedEnd());
            ++i;
          } else if (n.isDigit()) {
            int group = n.digitValue();
            qsizetype used = 2;
            // Two digits are taken only if that group exists: with 3 groups `$12` is group 1
            // followed by "2", with 12 groups it is group 12.
            if (i + 2 < tmpl.size() && tmpl[i + 2].isDigit()) {
              const int two = group * 10 + tmpl[i + 2].digitValue();
              if (two <= re_.captureCount()) {
                group = two;
                used = 3;
              }
            }
            // `$0`, `$00` and numbers above the group count stay in the output as written.
            if (group == 0 || group > re_.captureCount()) {
              r += tmpl.mid(i, used);
            } else {
              r += m.capturedView(group);
            }
            i += used - 1;
          } else if (n == u'<') {
            const qsizetype close = tmpl.indexOf(u'>', i + 2);
            // With no closing `>` the `$` is literal, and the loop copies what follows it.
            if (close < 0) {
              r += c;
            } else {
              r += m.capturedView(tmpl.mid(i + 2, close - i - 2));
              i = close;
            }
          } else {
            r += c;
          }
        }
        return r;
      },
      all);
}

}  // namespace yorb::text
