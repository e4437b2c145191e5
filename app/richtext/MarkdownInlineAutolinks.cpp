#include "richtext/MarkdownInlineRun.h"

#include "core/text/EcmaRegex.h"

namespace yorb::richtext::mdinline {

using namespace mdtext;

namespace {

const text::EcmaRegex& openTagPattern() {
  static const text::EcmaRegex re(
      uR"(<[A-Za-z][A-Za-z0-9-]*(?:\s+[a-zA-Z_:][a-zA-Z0-9:._-]*(?:\s*=\s*(?:[^"'=<>`\x00-\x20]+|'[^']*'|"[^"]*"))?)*\s*/?>)");
  return re;
}
const text::EcmaRegex& closeTagPattern() {
  static const text::EcmaRegex re(uR"(</[A-Za-z][A-Za-z0-9-]*\s*>)");
  return re;
}
const text::EcmaRegex& uriAutolinkPattern() {
  static const text::EcmaRegex re(uR"(<[A-Za-z][A-Za-z0-9.+-]{1,31}:[^<>\x00-\x20]*>)");
  return re;
}
const text::EcmaRegex& emailAutolinkPattern() {
  static const text::EcmaRegex re(
      uR"(<([a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*)>)");
  return re;
}

qsizetype matchAt(const text::EcmaRegex& re, QStringView s, qsizetype pos) {
  // The subject is valid UTF-16 (see parse), so it need not be checked again at every try.
  const QRegularExpressionMatch m =
      re.native().match(s, pos, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption |
                            QRegularExpression::DontCheckSubjectStringMatchOption);
  return m.hasMatch() ? m.capturedLength(0) : 0;
}

// The lengths of the runs that open each autolink, checked before its pattern is tried: most
// "<" in a text open neither. The runs are maximal, since neither class holds the character that
// must follow (":" or "@").
bool mayOpenUriAutolink(QStringView s, qsizetype pos) {
  if (pos + 1 >= s.size() || !isAsciiAlpha(s[pos + 1].unicode())) return false;
  qsizetype i = pos + 2;
  while (i < s.size() && i - (pos + 2) <= 31) {
    const char16_t c = s[i].unicode();
    if (!isAsciiAlnum(c) && c != u'.' && c != u'+' && c != u'-') break;
    ++i;
  }
  const qsizetype run = i - (pos + 2);
  return run >= 1 && run <= 31 && i < s.size() && s[i] == u':';
}

bool mayOpenEmailAutolink(QStringView s, qsizetype pos) {
  static constexpr QStringView kLocalPunctuation = u".!#$%&'*+/=?^_`{|}~-";
  qsizetype i = pos + 1;
  while (i < s.size() && (isAsciiAlnum(s[i].unicode()) || kLocalPunctuation.contains(s[i])))
    ++i;
  return i > pos + 1 && i < s.size() && s[i] == u'@';
}

} // namespace

void InlineRun::lessThan() {
  // Autolinks and tags all end in ">": after the last one, none is looked for.
  if (findCloser(u">", pos_ + 1, noTagEnd_) < 0) {
    appendText(u"<");
    ++pos_;
    return;
  }
  if (qsizetype n = mayOpenUriAutolink(s_, pos_) ? matchAt(uriAutolinkPattern(), s_, pos_) : 0) {
    const QStringView raw = s_.sliced(pos_ + 1, n - 2);
    appendNode(MarkdownElement::wrapping(
        QStringLiteral("a"), MarkdownElement::text(textOf(raw)),
        MarkdownElement::oneAttribute(QStringLiteral("href"), normalizedUri(raw))));
    pos_ += n;
    return;
  }
  if (qsizetype n =
          mayOpenEmailAutolink(s_, pos_) ? matchAt(emailAutolinkPattern(), s_, pos_) : 0) {
    const QStringView raw = s_.sliced(pos_ + 1, n - 2);
    appendNode(MarkdownElement::wrapping(
        QStringLiteral("a"), MarkdownElement::text(textOf(raw)),
        MarkdownElement::oneAttribute(QStringLiteral("href"),
                                      QStringLiteral("mailto:") + normalizedUri(raw))));
    pos_ += n;
    return;
  }
  if (const qsizetype n = rawHtml()) {
    const QString raw = s_.sliced(pos_, n).toString();
    appendNode(html_ ? MarkdownElement::text(raw) : MarkdownElement::rawHtml(raw));
    rawHtmlSeen_ = rawHtmlSeen_ || !html_;
    pos_ += n;
    return;
  }
  appendText(u"<");
  ++pos_;
}

// Searches `needle` from `from`; a failed search is remembered so that many openers without a
// closer cost one scan, not one each.
qsizetype InlineRun::findCloser(QStringView needle, qsizetype from, qsizetype& noneFrom) {
  if (noneFrom >= 0 && from >= noneFrom) return -1;
  const qsizetype at = s_.indexOf(needle, from);
  if (at < 0) noneFrom = noneFrom < 0 ? from : std::min(noneFrom, from);
  return at;
}

qsizetype InlineRun::rawHtml() {
  const QStringView rest = s_.sliced(pos_);
  if (rest.startsWith(u"<!--")) {
    if (rest.startsWith(u"<!-->")) return 5;
    if (rest.startsWith(u"<!--->")) return 6;
    const qsizetype end = findCloser(u"-->", pos_ + 4, noComment_);
    return end < 0 ? 0 : end + 3 - pos_;
  }
  if (rest.startsWith(u"<?")) {
    const qsizetype end = findCloser(u"?>", pos_ + 2, noInstruction_);
    return end < 0 ? 0 : end + 2 - pos_;
  }
  if (rest.startsWith(u"<![CDATA[")) {
    const qsizetype end = findCloser(u"]]>", pos_ + 9, noCdata_);
    return end < 0 ? 0 : end + 3 - pos_;
  }
  if (rest.size() > 2 && rest[1] == u'!' && isAsciiAlpha(rest[2].unicode())) {
    const qsizetype end = findCloser(u">", pos_ + 2, noDeclaration_);
    return end < 0 ? 0 : end + 1 - pos_;
  }
  if (rest.size() > 1 && (isAsciiAlpha(rest[1].unicode())))
    return matchAt(openTagPattern(), s_, pos_);
  if (rest.size() > 2 && rest[1] == u'/') return matchAt(closeTagPattern(), s_, pos_);
  return 0;
}

bool InlineRun::tryExtendedAutolink() {
  if (!isAutolinkCandidate(pos_)) return false;
  const char32_t before = codePointBefore(s_, pos_);
  // Web addresses wait for the brackets before them: "[www.a.com](b)" stays one link. E-mail
  // addresses are linked at once and go back to text when a link closes around them.
  const bool webStart =
      autolinkBlockers_ == 0 && (isUnicodeWhitespace(before) || before == u'*' || before == u'_' ||
                                 before == u'~' || before == u'(');
  std::optional<mdautolink::Autolink> link;
  bool email = false;
  if (webStart) link = mdautolink::webAutolinkAt(s_, pos_);
  if (!link && !(before < 0x80 && mdautolink::isEmailLocalChar(char16_t(before)))) {
    link = mdautolink::emailAutolinkAt(s_, pos_);
    email = true;
  }
  if (!link) return false;
  const NodeIt node = emitAutolink(s_.sliced(pos_, link->length), link->href);
  if (email && brackets_) bracketEmails_.emplace_back(pos_ - link->length, node);
  return true;
}

NodeIt InlineRun::emitAutolink(QStringView shown, const QString& href) {
  const NodeIt node = appendNode(MarkdownElement::wrapping(
      QStringLiteral("a"), MarkdownElement::text(textOf(shown)),
      MarkdownElement::oneAttribute(QStringLiteral("href"), normalizedUri(href))));
  pos_ += shown.size();
  return node;
}

} // namespace yorb::richtext::mdinline
