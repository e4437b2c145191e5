#include "richtext/MarkdownInlineRun.h"

#include <algorithm>

namespace yorb::richtext::mdinline {

using namespace mdtext;

MarkdownElement::Children InlineRun::run() {
  while (pos_ < s_.size())
    step();
  flushText();
  processEmphasis(nullptr);
  MarkdownElement::Children out;
  out.reserve(nodes_.size());
  for (MarkdownElement& n : nodes_)
    appendMerged(out, std::move(n));
  if (rawHtmlSeen_) joinRawHtml(out);
  return out;
}

void InlineRun::appendMerged(MarkdownElement::Children& out, MarkdownElement&& n) {
  if (n.isText() && n.textValue().isEmpty()) return;
  if (n.isText() && !n.isRawHtml() && !out.empty() && out.back().isText() &&
      !out.back().isRawHtml())
    out.back().textValue() += n.textValue();
  else
    out.push_back(std::move(n));
}

void InlineRun::writePending() {
  if (!pending_.isEmpty()) nodes_.push_back(MarkdownElement::text(texts_.text(pending_)));
  pending_.resize(0);
  pendingOpen_ = false;
}

NodeIt InlineRun::appendNode(MarkdownElement&& e) {
  flushText();
  nodes_.push_back(std::move(e));
  return std::prev(nodes_.end());
}

// In a plain-text parse: every raw HTML node decoded and joined with the texts next to it, as
// the HTML text of the same run would have been joined and decoded. A reference never spans
// the edge of a raw piece (it ends with ">"), so decoding piece by piece gives the same text.
void InlineRun::joinRawHtml(MarkdownElement::Children& list) {
  MarkdownElement::Children out;
  out.reserve(list.size());
  for (MarkdownElement& n : list) {
    if (n.isElement()) joinRawHtml(n.children());
    if (!n.isText()) {
      out.push_back(std::move(n));
      continue;
    }
    const QString text = n.isRawHtml() ? decodedHtmlReferences(n.textValue()) : n.textValue();
    if (!out.empty() && out.back().isText())
      out.back().textValue() += text;
    else
      out.push_back(MarkdownElement::text(text));
  }
  list = std::move(out);
}

void InlineRun::step() {
  const char16_t c = s_[pos_].unicode();
  if (isExtensionStart(c) && tryExtensions()) return;
  switch (c) {
  case u'\n':
    newline();
    return;
  case u'\\':
    backslash();
    return;
  case u'`':
    backticks();
    return;
  case u'*':
  case u'_':
    delimiterRun(c);
    return;
  case u'~':
    if (ext_.githubFlavoured) {
      delimiterRun(c);
      return;
    }
    break;
  case u'[':
    openBracket(false);
    return;
  case u'!':
    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == u'[') {
      openBracket(true);
      return;
    }
    break;
  case u']':
    closeBracket();
    return;
  case u'<':
    lessThan();
    return;
  case u'&':
    entity();
    return;
  default:
    break;
  }
  if (ext_.githubFlavoured && tryExtendedAutolink()) return;
  textRun();
}

// Up to the next character that may start something: one table lookup per character, and the
// test for an autolink only where one could start.
void InlineRun::textRun() {
  const qsizetype from = pos_++;
  const std::uint8_t autolinkStart = !ext_.githubFlavoured ? 0
                                     : hasAt_              ? Tables::kEmailChar
                                                           : Tables::kWebStart;
  const char16_t* p = s_.utf16();
  const qsizetype n = s_.size();
  while (pos_ < n && !anyPosition_) {
    const char16_t c = p[pos_];
    if (c < 128) {
      const std::uint8_t k = tables_.classes[c];
      if (k & Tables::kSpecial) break;
      if ((k & autolinkStart) && isAutolinkCandidate(pos_)) break;
    } else if (isWideStart(c)) {
      break;
    }
    ++pos_;
  }
  appendText(s_.sliced(from, pos_ - from));
}

bool InlineRun::tryExtensions() {
  const char16_t c = s_[pos_].unicode();
  const std::uint32_t starting = c < 128 ? tables_.syntaxStarts[c] : 0;
  for (std::size_t i = 0; i < ext_.inlineSyntaxes.size(); ++i) {
    const auto& syntax = ext_.inlineSyntaxes[i];
    if (i < 32 && c < 128) {
      if (!(starting & (std::uint32_t(1) << i))) continue;
    } else {
      const QStringView starts = syntax->startCharacters();
      if (!starts.isEmpty() && !starts.contains(QChar(c))) continue;
    }
    matched_.clear();
    const qsizetype n = syntax->match(s_, pos_, searches_, matched_);
    if (n <= 0) continue;
    // A syntax makes plain texts; an HTML parse writes them as HTML text.
    for (MarkdownElement& e : matched_) {
      if (e.isText()) {
        appendText(e.textValue());
      } else {
        if (html_) e.escapeTexts();
        appendNode(std::move(e));
      }
    }
    matched_.clear();
    pos_ += n;
    return true;
  }
  return false;
}

void InlineRun::newline() {
  ++pos_;
  bool hard = false;
  if (pendingOpen_) {
    qsizetype spaces = 0;
    while (spaces < pending_.size() && pending_[pending_.size() - 1 - spaces] == u' ')
      ++spaces;
    hard = spaces >= 2;
    pending_.chop(spaces);
  }
  if (hard) appendNode(MarkdownElement::element(QStringLiteral("br")));
  appendLineEnd();
  while (pos_ < s_.size() && isSpaceOrTab(s_[pos_].unicode()))
    ++pos_;
}

void InlineRun::backslash() {
  ++pos_;
  if (pos_ < s_.size() && s_[pos_] == u'\n') {
    ++pos_;
    appendNode(MarkdownElement::element(QStringLiteral("br")));
    appendLineEnd();
    while (pos_ < s_.size() && isSpaceOrTab(s_[pos_].unicode()))
      ++pos_;
  } else if (pos_ < s_.size() && isAsciiPunctuation(s_[pos_].unicode())) {
    appendText(s_.sliced(pos_++, 1));
  } else {
    appendText(u"\\");
  }
}

void InlineRun::entity() {
  QString decoded;
  if (const qsizetype n = matchEntity(s_, pos_, &decoded)) {
    // Written as the character it stands for, as cmark-gfm writes it: a reader of the HTML
    // text then needs to know only the references that escaping itself makes. A node of its
    // own, so that spaces it stands for never count as the spaces of a hard line break.
    appendMarker(decoded);
    pos_ += n;
  } else {
    appendText(u"&");
    ++pos_;
  }
}

// The backtick runs from `start` on by length, made when the first run is met: a closer is
// only ever looked for after the run that opens, so the runs before it never count.
void InlineRun::indexBackticks(qsizetype start) {
  for (qsizetype i = s_.indexOf(u'`', start); i >= 0; i = s_.indexOf(u'`', i)) {
    const qsizetype from = i;
    while (i < s_.size() && s_[i] == u'`')
      ++i;
    runsByLength_[int(std::min<qsizetype>(i - from, 1 << 20))].push_back(from);
  }
  backticksIndexed_ = true;
}

void InlineRun::backticks() {
  const qsizetype from = pos_;
  if (!backticksIndexed_) indexBackticks(from);
  while (pos_ < s_.size() && s_[pos_] == u'`')
    ++pos_;
  const qsizetype len = pos_ - from;
  const auto runs = runsByLength_.find(int(len));
  if (runs != runsByLength_.end()) {
    const auto it = std::upper_bound(runs->second.begin(), runs->second.end(), from);
    if (it != runs->second.end()) {
      const qsizetype closer = *it;
      // Line ends read as spaces; one space comes off each end of content not all spaces.
      QStringView inner = s_.sliced(pos_, closer - pos_);
      const auto isSpace = [](QChar c) { return c == u' ' || c == u'\n'; };
      if (inner.size() >= 2 && isSpace(inner.front()) && isSpace(inner.back()) &&
          !std::all_of(inner.begin(), inner.end(), isSpace))
        inner = inner.sliced(1, inner.size() - 2);
      QString content = inner.toString();
      content.replace(u'\n', u' ');
      appendNode(MarkdownElement::wrapping(QStringLiteral("code"),
                                           MarkdownElement::text(textOf(content))));
      pos_ = closer + len;
      return;
    }
  }
  appendText(s_.sliced(from, len));
}

} // namespace yorb::richtext::mdinline
