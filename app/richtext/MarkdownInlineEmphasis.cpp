/*
 * Turns runs of *, _ and ~ into em, strong and del elements. Each run becomes a text node of its
 * own, and one that may open or close is also pushed onto the list ending at delimiters_, with an
 * iterator to its node. processEmphasis later walks that list upward from a given bottom, looks
 * below each closer for the nearest fitting opener and has wrap move the nodes between them into
 * an element. The nodes of that stretch must all be in nodes_ by then.
 */
#include "richtext/MarkdownInlineRun.h"

#include <algorithm>
#include <array>

namespace yorb::richtext::mdinline {

using namespace mdtext;

void InlineRun::delimiterRun(char16_t c) {
  const qsizetype from = pos_;
  while (pos_ < s_.size() && s_[pos_] == c)
    ++pos_;
  const int count = int(std::min<qsizetype>(pos_ - from, 1 << 20));
  const char32_t before = codePointBefore(s_, from);
  const char32_t after = codePointAt(s_, pos_);
  const bool afterSpace = isUnicodeWhitespace(after);
  const bool afterPunct = isUnicodePunctuation(after);
  const bool beforeSpace = isUnicodeWhitespace(before);
  const bool beforePunct = isUnicodePunctuation(before);
  const bool leftFlanking = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
  const bool rightFlanking = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
  bool canOpen = leftFlanking;
  bool canClose = rightFlanking;
  // An underscore inside a word does nothing: in snake_case the run is both left- and
  // right-flanking with no punctuation before or after it, so canOpen and canClose both become
  // false. A * in that place could do both.
  if (c == u'_') {
    canOpen = leftFlanking && (!rightFlanking || beforePunct);
    canClose = rightFlanking && (!leftFlanking || afterPunct);
  }
  const NodeIt node = appendNode(MarkdownElement::text(delimiterText(c, pos_ - from)));
  if (c == u'~' && count > 2) return; // longer tilde runs never strike through
  if (!canOpen && !canClose) return;
  Delimiter* d =
      arena_.make<Delimiter>(c, count, count, node, delimiters_, nullptr, canOpen, canClose);
  if (delimiters_) delimiters_->next = d;
  delimiters_ = d;
}

void InlineRun::removeDelimiter(Delimiter* d) {
  if (d->previous) d->previous->next = d->next;
  if (d->next)
    d->next->previous = d->previous;
  else
    delimiters_ = d->previous;
}

// Gives each kind of closer its own search floor: 0 to 5 for _, 6 to 11 for *, 12 and 13 for ~ by
// length. A ** that cannot open gets 6 + 0 + 2 = 8.
int InlineRun::bottomIndex(const Delimiter* closer) {
  switch (closer->ch) {
  case u'_':
    return (closer->canOpen ? 3 : 0) + closer->original % 3;
  case u'*':
    return 6 + (closer->canOpen ? 3 : 0) + closer->original % 3;
  default:
    return 12 + std::min(closer->original, 2) - 1;
  }
}

// Wraps the nodes strictly between `opener` and `closer` into `tag`, inserted after `opener`.
// Nothing happens when the result would nest too deep; the markers then stay text.
bool InlineRun::wrap(NodeIt opener, NodeIt closer, const QString& tag,
                     MarkdownElement::Attributes attrs) {
  int depth = 0;
  for (NodeIt it = std::next(opener); it != closer; ++it)
    if (it->isElement()) depth = std::max(depth, it->depth() + 1);
  // Checked before any node moves, so a refusal leaves the list as it was.
  if (depth >= MarkdownInlineParser::kMaxNesting) return false;
  MarkdownElement::Children children;
  for (NodeIt it = std::next(opener); it != closer;) {
    appendMerged(children, std::move(*it));
    it = nodes_.erase(it);
  }
  nodes_.insert(closer, MarkdownElement::element(tag, std::move(children), std::move(attrs)));
  return true;
}

void InlineRun::processEmphasis(Delimiter* stackBottom) {
  flushText();
  std::array<Delimiter*, 14> bottoms;
  bottoms.fill(stackBottom);
  Delimiter* closer = delimiters_;
  // Finds the lowest delimiter above stackBottom. With none there, the walk ends at null and
  // nothing is paired.
  while (closer && closer->previous != stackBottom)
    closer = closer->previous;
  while (closer) {
    if (!closer->canClose) {
      closer = closer->next;
      continue;
    }
    const int bi = bottomIndex(closer);
    Delimiter* opener = closer->previous;
    bool found = false;
    while (opener && opener != stackBottom && opener != bottoms[std::size_t(bi)]) {
      if (opener->ch == closer->ch && opener->canOpen) {
        if (closer->ch == u'~') {
          if (opener->count == closer->count) {
            found = true;
            break;
          }
        } else {
          // In *foo**bar* the ** could close the first *, but 1 + 2 is a multiple of 3 and ** can
          // also open, so the pair is refused; the last * then closes the first.
          const bool odd = (closer->canOpen || opener->canClose) && closer->original % 3 != 0 &&
                           (opener->original + closer->original) % 3 == 0;
          if (!odd) {
            found = true;
            break;
          }
        }
      }
      opener = opener->previous;
    }
    Delimiter* oldCloser = closer;
    if (found) {
      // For ***a*** this takes 2 and makes the inner strong; one marker is left on each side, and
      // the same closer comes round again to make the em.
      const int use = closer->ch == u'~'                           ? closer->count
                      : (closer->count >= 2 && opener->count >= 2) ? 2
                                                                   : 1;
      const QString tag = closer->ch == u'~' ? QStringLiteral("del")
                          : use == 1         ? QStringLiteral("em")
                                             : QStringLiteral("strong");
      const bool wrapped = wrap(opener->node, closer->node, tag);
      // The counts fall even when wrap refuses, otherwise the loop would meet the same pair again
      // without end.
      opener->count -= use;
      closer->count -= use;
      if (wrapped) {
        useDelimiters(opener->node->textValue(), use);
        useDelimiters(closer->node->textValue(), use);
      }
      // Delimiters between the two are used up (their runs stay as text).
      for (Delimiter* d = closer->previous; d && d != opener;) {
        Delimiter* prev = d->previous;
        removeDelimiter(d);
        d = prev;
      }
      if (opener->count == 0) {
        if (wrapped) nodes_.erase(opener->node);
        removeDelimiter(opener);
      }
      if (closer->count == 0) {
        Delimiter* next = closer->next;
        if (wrapped) nodes_.erase(closer->node);
        removeDelimiter(closer);
        closer = next;
      }
    } else {
      closer = closer->next;
      // No fitting opener lies below, so later closers of the same kind stop here instead of
      // searching that stretch again.
      bottoms[std::size_t(bi)] = oldCloser->previous;
      if (!oldCloser->canOpen) removeDelimiter(oldCloser);
    }
  }
  while (delimiters_ && delimiters_ != stackBottom)
    removeDelimiter(delimiters_);
}

} // namespace yorb::richtext::mdinline
