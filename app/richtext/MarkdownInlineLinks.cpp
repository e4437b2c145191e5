/*
 * Handles square brackets: links, images and footnote references. An opening bracket becomes a
 * marker node and an entry on the brackets_ stack that remembers where its text starts and which
 * delimiter was on top. At a closing bracket an active top entry is tried as a footnote, then as
 * an inline link, then as a reference; success moves or drops the nodes after the marker and
 * appends the new element, and failure leaves the brackets as text. Either way the entry is
 * popped, and autolinkBlockers_ must keep matching the number of entries whose blocksAutolinks is
 * set.
 */
#include "richtext/MarkdownInlineRun.h"

#include "richtext/MarkdownLinkReader.h"

#include <algorithm>

namespace yorb::richtext::mdinline {

using namespace mdtext;

void InlineRun::openBracket(bool image) {
  const qsizetype len = image ? 2 : 1;
  const NodeIt node = appendMarker(s_.sliced(pos_, len));
  pos_ += len;
  Bracket* b = arena_.make<Bracket>(node, brackets_, delimiters_, pos_, image, true, false, true);
  // Text holding a further bracket cannot serve as its own reference label, so the enclosing entry
  // is told.
  if (brackets_) brackets_->bracketAfter = true;
  brackets_ = b;
  ++autolinkBlockers_;
}

void InlineRun::removeBracket() {
  // An image entry may already have given up its share in makeLink, so the flag decides whether
  // the counter falls.
  if (brackets_->blocksAutolinks) --autolinkBlockers_;
  brackets_ = brackets_->previous;
  if (!brackets_) bracketEmails_.clear();
}

// Forgets the e-mail autolinks inside `opener`'s text, whose nodes are about to move into the
// link, image or footnote it makes; a link turns them back into text first.
void InlineRun::takeBracketEmails(const Bracket* opener, bool unwrap) {
  while (!bracketEmails_.empty() && bracketEmails_.back().first >= opener->index) {
    MarkdownElement& a = *bracketEmails_.back().second;
    if (unwrap) a = MarkdownElement::text(a.children().front().textValue());
    bracketEmails_.pop_back();
  }
}

void InlineRun::skipSpaceNewline() {
  while (pos_ < s_.size() && isSpaceOrTab(s_[pos_].unicode()))
    ++pos_;
  if (pos_ < s_.size() && s_[pos_] == u'\n') {
    ++pos_;
    while (pos_ < s_.size() && isSpaceOrTab(s_[pos_].unicode()))
      ++pos_;
  }
}

// pos_ moves only on success, so the caller can try something else from the same place.
std::optional<QString> InlineRun::linkDestination() {
  QString dest;
  const qsizetype end = MarkdownLinkReader::readDestination(s_, pos_, &dest);
  if (end < 0) return std::nullopt;
  pos_ = end;
  return dest;
}

std::optional<QString> InlineRun::linkTitle() {
  QString title;
  const qsizetype end = MarkdownLinkReader::readTitle(s_, pos_, &title);
  if (end < 0) return std::nullopt;
  pos_ = end;
  return title;
}

qsizetype InlineRun::linkLabel(qsizetype at) const {
  const qsizetype end = MarkdownLinkReader::readLabel(s_, at);
  return end < 0 ? 0 : end - at;
}

void InlineRun::closeBracket() {
  flushText(); // a link takes every node after its opener
  const qsizetype start = pos_;
  ++pos_;
  Bracket* opener = brackets_;
  if (!opener) {
    appendText(u"]");
    return;
  }
  // An earlier link has closed inside this bracket, and links hold no links: in [a [b](c) d](e)
  // the last square bracket stays text and (e) is read as ordinary text.
  if (!opener->active) {
    appendText(u"]");
    removeBracket();
    return;
  }
  const qsizetype after = pos_;
  if (!opener->image && ext_.githubFlavoured && footnotes_ && footnoteReference(opener, start))
    return;
  bool matched = false;
  QString dest, title;
  if (pos_ < s_.size() && s_[pos_] == u'(') {
    ++pos_;
    skipSpaceNewline();
    if (auto d = linkDestination()) {
      dest = *d;
      const qsizetype beforeTitle = pos_;
      skipSpaceNewline();
      // A title needs white space before it; one that fails to read is no title, and the closing
      // parenthesis is then expected here.
      if (pos_ > beforeTitle) {
        const qsizetype titleStart = pos_;
        if (auto t = linkTitle())
          title = *t;
        else
          pos_ = titleStart;
      }
      skipSpaceNewline();
      if (pos_ < s_.size() && s_[pos_] == u')') {
        ++pos_;
        matched = true;
      }
    }
    if (!matched) pos_ = after;
  }
  if (!matched) {
    const qsizetype n = linkLabel(pos_);
    QStringView label;
    // [text][label] looks up the second part. Otherwise the bracket's own text is the label, from
    // opener->index up to the closing bracket.
    if (n > 2)
      label = s_.sliced(pos_ + 1, n - 2);
    else if (!opener->bracketAfter)
      label = s_.sliced(opener->index, start - opener->index);
    if (n == 0) pos_ = after;
    if (!label.isNull() && !label.isEmpty() && label.size() <= 999) {
      const auto it = refs_.constFind(normalizedLabel(label));
      if (it != refs_.constEnd()) {
        dest = it->destination;
        title = it->title;
        matched = true;
        if (n > 0) pos_ += n;
      }
    }
    if (!matched) pos_ = after;
  }
  // makeLink refuses when the nesting gets too deep, leaving the entry on the stack for the lines
  // below; resetting pos_ has the destination read again as text.
  if (matched && makeLink(opener, dest, title)) return;
  removeBracket();
  pos_ = after;
  appendText(u"]");
}

bool InlineRun::makeLink(Bracket* opener, const QString& dest, const QString& title) {
  // A link holds no links. Before emphasis moves any node.
  takeBracketEmails(opener, !opener->image);
  // Settles emphasis within the link text alone. In *[a*](b) the inner * cannot reach the outer
  // one, which stays on the list for later text.
  processEmphasis(opener->previousDelimiter);
  const NodeIt end = nodes_.end();
  int depth = 0;
  for (NodeIt it = std::next(opener->node); it != end; ++it)
    if (it->isElement()) depth = std::max(depth, it->depth() + 1);
  if (depth >= MarkdownInlineParser::kMaxNesting) return false;
  MarkdownElement::Children children;
  for (NodeIt it = std::next(opener->node); it != end;) {
    appendMerged(children, std::move(*it));
    it = nodes_.erase(it);
  }
  const bool image = opener->image;
  nodes_.erase(opener->node);
  removeBracket();
  if (image) {
    MarkdownElement::Attributes attrs{{QStringLiteral("src"), dest},
                                      {QStringLiteral("alt"), plainText(children)}};
    if (!title.isEmpty()) attrs.emplace_back(QStringLiteral("title"), title);
    appendNode(MarkdownElement::element(QStringLiteral("img"), {}, std::move(attrs)));
  } else {
    MarkdownElement::Attributes attrs = MarkdownElement::oneAttribute(QStringLiteral("href"), dest);
    if (!title.isEmpty()) attrs.emplace_back(QStringLiteral("title"), title);
    appendNode(
        MarkdownElement::element(QStringLiteral("a"), std::move(children), std::move(attrs)));
    // Earlier brackets make no more links, and earlier images no longer keep addresses text.
    // A bracket already passed over had everything below it passed over too.
    for (Bracket* b = brackets_; b; b = b->previous) {
      if (b->image ? !b->blocksAutolinks : !b->active) break;
      // A [ made inactive still blocks autolinks until it is popped; only images drop out here,
      // flag and counter together.
      if (!b->image)
        b->active = false;
      else if (b->blocksAutolinks) {
        b->blocksAutolinks = false;
        --autolinkBlockers_;
      }
    }
  }
  return true;
}

// The plain text of an image description: its text with markup and entities resolved, the
// same in both text forms (read from the HTML text).
QString InlineRun::plainText(const MarkdownElement::Children& children) const {
  QString html;
  for (const MarkdownElement& c : children) {
    // alt is already plain, so it is escaped to survive the unescaping at the end. A br adds
    // nothing, since the line end written after it becomes the space.
    if (c.isElement() && c.tag() == u"img")
      html += escapedHtml(c.attribute(u"alt").value_or(QString()));
    else if (!(c.isElement() && c.tag() == u"br"))
      appendHtmlText(html, c);
  }
  // Line breaks read as spaces in a one-line attribute.
  return unescaped(html).replace(u'\n', u' ');
}

// The text content of `e` as HTML text; raw HTML of a plain-text run is still apart as it came.
void InlineRun::appendHtmlText(QString& out, const MarkdownElement& e) const {
  if (html_) {
    out += e.textContent();
  } else if (e.isText()) {
    if (e.isRawHtml())
      out += e.textValue();
    else
      appendEscapedHtml(out, e.textValue());
  } else {
    for (const MarkdownElement& c : e.children())
      appendHtmlText(out, c);
  }
}

bool InlineRun::footnoteReference(Bracket* opener, qsizetype closeAt) {
  const QStringView inner = s_.sliced(opener->index, closeAt - opener->index);
  if (inner.size() < 2 || inner[0] != u'^') return false;
  for (const QChar ch : inner)
    if (isUnicodeWhitespace(ch.unicode())) return false;
  const QString label = normalizedLabel(inner.sliced(1));
  // Nothing has changed yet, so an undefined label can still be tried as a link.
  if (!footnotes_->defined.contains(label)) return false;
  int number = footnotes_->numbers.value(label, 0);
  if (number == 0) {
    footnotes_->referenced.push_back(label);
    number = int(footnotes_->referenced.size());
    footnotes_->numbers.insert(label, number);
  }
  // A missing count starts at 0. The first reference to note 1 gets the id fnref-1, the second
  // fnref-1-2.
  const int seen = ++footnotes_->referenceCount[label];
  const QString n = QString::number(number);
  const QString id =
      seen == 1 ? QStringLiteral("fnref-") + n : QStringLiteral("fnref-%1-%2").arg(n).arg(seen);
  MarkdownElement a = MarkdownElement::element(
      QStringLiteral("a"), {MarkdownElement::text(n)},
      {{QStringLiteral("href"), QStringLiteral("#fn-") + n}, {QStringLiteral("id"), id}});
  // The nodes from the marker on are erased below, so delimiters and e-mail entries pointing into
  // them must go first.
  while (delimiters_ != opener->previousDelimiter)
    removeDelimiter(delimiters_);
  takeBracketEmails(opener, false);
  nodes_.erase(opener->node, nodes_.end());
  removeBracket();
  appendNode(MarkdownElement::element(QStringLiteral("sup"), {std::move(a)},
                                      {{QStringLiteral("class"), QStringLiteral("footnote-ref")}}));
  return true;
}

} // namespace yorb::richtext::mdinline
