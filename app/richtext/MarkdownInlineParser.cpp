#include "richtext/MarkdownInlineParser.h"

#include "core/text/EcmaRegex.h"
#include "richtext/MarkdownAutolinks.h"
#include "richtext/MarkdownLinkReader.h"
#include "richtext/MarkdownText.h"

#include <algorithm>
#include <array>
#include <list>
#include <map>
#include <memory>
#include <memory_resource>
#include <type_traits>

namespace yorb::richtext {

using namespace mdtext;

namespace {

using NodeList = std::pmr::list<MarkdownElement>;
using NodeIt = NodeList::iterator;

struct Delimiter {
  char16_t ch = 0;
  int count = 0;    // delimiters left in the run
  int original = 0; // length of the run as written
  NodeIt node;
  Delimiter* previous = nullptr;
  Delimiter* next = nullptr;
  bool canOpen = false;
  bool canClose = false;
};

// The memory of one inline run: its list nodes, delimiters and brackets come and go by the
// thousand in a long reply, and one allocation each was a good share of the parse. They are taken
// from a buffer on the stack, then from blocks growing in size, all given back when the run ends.
class RunArena {
public:
  RunArena() = default;
  RunArena(const RunArena&) = delete;
  RunArena& operator=(const RunArena&) = delete;

  std::pmr::memory_resource* resource() noexcept { return &resource_; }
  // A trivially destructible object that lives as long as the run.
  template <class T, class... Args> T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (resource_.allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
  }

private:
  // Enough for the paragraphs and list items of a usual reply.
  alignas(std::max_align_t) std::byte buffer_[8192];
  std::pmr::monotonic_buffer_resource resource_{buffer_, sizeof buffer_};
};

struct Bracket {
  NodeIt node;
  Bracket* previous = nullptr;
  Delimiter* previousDelimiter = nullptr;
  qsizetype index = 0; // position after "[" or "!["
  bool image = false;
  bool active = true;
  bool bracketAfter = false;
  // Web addresses after an open bracket stay text, as in cmark-gfm: after any "[" on the stack,
  // and after a "![" until a link closes after it.
  bool blocksAutolinks = true;
};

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

bool isEmailLocalChar(char16_t c) {
  return mdautolink::isEmailLocalChar(c);
}

// One parse: the state of commonmark's inline algorithm over one subject.
class InlineRun {
public:
  InlineRun(const MarkdownInlineParser& owner, const MarkdownExtensionSet& ext,
            const QHash<QString, MarkdownLinkReference>& refs, MarkdownFootnotes* footnotes,
            QStringView startChars, bool anyPosition, QStringView subject, QString& pending)
      : ext_(ext), refs_(refs), footnotes_(footnotes), startChars_(startChars),
        anyPosition_(anyPosition), html_(owner.textForm() == MarkdownTextForm::html),
        tables_(owner.startTables()), wideStarts_(tables_.wideStarts), s_(subject),
        pending_(pending) {
    hasAt_ = s_.contains(u'@');
    pending_.resize(0);
  }

  MarkdownElement::Children run() {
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

private:
  // Appends `n` to a finished list of nodes: adjacent text nodes become one, empty ones go. Raw
  // HTML of a plain-text parse stays apart until the run ends (see joinRawHtml).
  static void appendMerged(MarkdownElement::Children& out, MarkdownElement&& n) {
    if (n.isText() && n.textValue().isEmpty()) return;
    if (n.isText() && !n.isRawHtml() && !out.empty() && out.back().isText() &&
        !out.back().isRawHtml())
      out.back().textValue() += n.textValue();
    else
      out.push_back(std::move(n));
  }

  // In a plain-text parse: every raw HTML node decoded and joined with the texts next to it, as
  // the HTML text of the same run would have been joined and decoded. A reference never spans
  // the edge of a raw piece (it ends with ">"), so decoding piece by piece gives the same text.
  static void joinRawHtml(MarkdownElement::Children& list) {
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

  // --- output -------------------------------------------------------------------------------
  // Text goes into `pending_` and becomes a node of its exact size once something else comes:
  // a node grown piece by piece would be reallocated several times.
  void appendLineEnd() {
    pending_ += u'\n';
    pendingOpen_ = true;
  }
  void appendText(QStringView raw) {
    if (raw.isEmpty()) return;
    if (html_)
      appendEscapedHtml(pending_, raw);
    else
      pending_ += raw;
    pendingOpen_ = true;
  }
  void flushText() {
    if (!pendingOpen_) return;
    if (!pending_.isEmpty())
      nodes_.push_back(MarkdownElement::text(QString(pending_.constData(), pending_.size())));
    pending_.resize(0);
    pendingOpen_ = false;
  }
  NodeIt appendNode(MarkdownElement e) {
    flushText();
    nodes_.push_back(std::move(e));
    return std::prev(nodes_.end());
  }
  // `raw` in the parse's text form.
  QString textOf(QStringView raw) const { return html_ ? escapedHtml(raw) : raw.toString(); }
  QString textOf(const QString& raw) const { return html_ ? escapedHtml(raw) : raw; }
  // The text of a run of `length` delimiters `c` (which HTML escaping leaves alone); the usual
  // short runs share constant strings instead of allocating one each.
  static QString delimiterText(char16_t c, qsizetype length) {
    static const QString shortRuns[3][3] = {
        {QStringLiteral("*"), QStringLiteral("**"), QStringLiteral("***")},
        {QStringLiteral("_"), QStringLiteral("__"), QStringLiteral("___")},
        {QStringLiteral("~"), QStringLiteral("~~"), QStringLiteral("~~~")}};
    const int row = c == u'*' ? 0 : c == u'_' ? 1 : 2;
    if (length >= 1 && length <= 3) return shortRuns[row][length - 1];
    return QString(length, QChar(c));
  }
  // Removes `n` delimiters from a run's text; a run used up holds no string at all.
  static void useDelimiters(QString& text, int n) {
    if (n >= text.size())
      text = QString();
    else
      text.chop(n);
  }
  // A text node that must stay separate (a bracket or an entity reference).
  NodeIt appendMarker(QStringView raw) { return appendNode(MarkdownElement::text(textOf(raw))); }

  // --- dispatch ------------------------------------------------------------------------------
  using Tables = MarkdownInlineParser::StartTables;
  bool isWideStart(char16_t c) const {
    return !wideStarts_.isEmpty() && wideStarts_.contains(QChar(c));
  }
  bool isExtensionStart(char16_t c) const {
    return anyPosition_ || (c < 128 ? (tables_.classes[c] & Tables::kExtension) : isWideStart(c));
  }

  void step() {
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
  void textRun() {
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

  bool tryExtensions() {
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
      MarkdownElement::Children out;
      const qsizetype n = syntax->match(s_, pos_, searches_, out);
      if (n <= 0) continue;
      // A syntax makes plain texts; an HTML parse writes them as HTML text.
      for (MarkdownElement& e : out) {
        if (e.isText()) {
          appendText(e.textValue());
        } else {
          if (html_) e.escapeTexts();
          appendNode(std::move(e));
        }
      }
      pos_ += n;
      return true;
    }
    return false;
  }

  // --- line breaks, escapes, entities ----------------------------------------------------------
  void newline() {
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

  void backslash() {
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

  void entity() {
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

  // --- code spans ------------------------------------------------------------------------------
  // The backtick runs from `start` on by length, made when the first run is met: a closer is
  // only ever looked for after the run that opens, so the runs before it never count.
  void indexBackticks(qsizetype start) {
    for (qsizetype i = s_.indexOf(u'`', start); i >= 0; i = s_.indexOf(u'`', i)) {
      const qsizetype from = i;
      while (i < s_.size() && s_[i] == u'`')
        ++i;
      runsByLength_[int(std::min<qsizetype>(i - from, 1 << 20))].push_back(from);
    }
    backticksIndexed_ = true;
  }

  void backticks() {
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
        appendNode(MarkdownElement::element(QStringLiteral("code"),
                                            {MarkdownElement::text(textOf(content))}));
        pos_ = closer + len;
        return;
      }
    }
    appendText(s_.sliced(from, len));
  }

  // --- emphasis and strikethrough --------------------------------------------------------------
  void delimiterRun(char16_t c) {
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

  void removeDelimiter(Delimiter* d) {
    if (d->previous) d->previous->next = d->next;
    if (d->next)
      d->next->previous = d->previous;
    else
      delimiters_ = d->previous;
  }

  static int bottomIndex(const Delimiter* closer) {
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
  bool wrap(NodeIt opener, NodeIt closer, const QString& tag,
            MarkdownElement::Attributes attrs = {}) {
    int depth = 0;
    for (NodeIt it = std::next(opener); it != closer; ++it)
      if (it->isElement()) depth = std::max(depth, it->depth() + 1);
    if (depth >= MarkdownInlineParser::kMaxNesting) return false;
    MarkdownElement::Children children;
    for (NodeIt it = std::next(opener); it != closer;) {
      appendMerged(children, std::move(*it));
      it = nodes_.erase(it);
    }
    nodes_.insert(closer, MarkdownElement::element(tag, std::move(children), std::move(attrs)));
    return true;
  }

  void processEmphasis(Delimiter* stackBottom) {
    flushText();
    std::array<Delimiter*, 14> bottoms;
    bottoms.fill(stackBottom);
    Delimiter* closer = delimiters_;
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
        const int use = closer->ch == u'~'                           ? closer->count
                        : (closer->count >= 2 && opener->count >= 2) ? 2
                                                                     : 1;
        const QString tag = closer->ch == u'~' ? QStringLiteral("del")
                            : use == 1         ? QStringLiteral("em")
                                               : QStringLiteral("strong");
        const bool wrapped = wrap(opener->node, closer->node, tag);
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
        bottoms[std::size_t(bi)] = oldCloser->previous;
        if (!oldCloser->canOpen) removeDelimiter(oldCloser);
      }
    }
    while (delimiters_ && delimiters_ != stackBottom)
      removeDelimiter(delimiters_);
  }

  // --- links and images ------------------------------------------------------------------------
  void openBracket(bool image) {
    const qsizetype len = image ? 2 : 1;
    const NodeIt node = appendMarker(s_.sliced(pos_, len));
    pos_ += len;
    Bracket* b = arena_.make<Bracket>(node, brackets_, delimiters_, pos_, image, true, false, true);
    if (brackets_) brackets_->bracketAfter = true;
    brackets_ = b;
    ++autolinkBlockers_;
  }

  void removeBracket() {
    if (brackets_->blocksAutolinks) --autolinkBlockers_;
    brackets_ = brackets_->previous;
    if (!brackets_) bracketEmails_.clear();
  }

  // Forgets the e-mail autolinks inside `opener`'s text, whose nodes are about to move into the
  // link, image or footnote it makes; a link turns them back into text first.
  void takeBracketEmails(const Bracket* opener, bool unwrap) {
    while (!bracketEmails_.empty() && bracketEmails_.back().first >= opener->index) {
      MarkdownElement& a = *bracketEmails_.back().second;
      if (unwrap) a = MarkdownElement::text(a.children().front().textValue());
      bracketEmails_.pop_back();
    }
  }

  void skipSpaceNewline() {
    while (pos_ < s_.size() && isSpaceOrTab(s_[pos_].unicode()))
      ++pos_;
    if (pos_ < s_.size() && s_[pos_] == u'\n') {
      ++pos_;
      while (pos_ < s_.size() && isSpaceOrTab(s_[pos_].unicode()))
        ++pos_;
    }
  }

  std::optional<QString> linkDestination() {
    QString dest;
    const qsizetype end = MarkdownLinkReader::readDestination(s_, pos_, &dest);
    if (end < 0) return std::nullopt;
    pos_ = end;
    return dest;
  }

  std::optional<QString> linkTitle() {
    QString title;
    const qsizetype end = MarkdownLinkReader::readTitle(s_, pos_, &title);
    if (end < 0) return std::nullopt;
    pos_ = end;
    return title;
  }

  qsizetype linkLabel(qsizetype at) const {
    const qsizetype end = MarkdownLinkReader::readLabel(s_, at);
    return end < 0 ? 0 : end - at;
  }

  void closeBracket() {
    flushText(); // a link takes every node after its opener
    const qsizetype start = pos_;
    ++pos_;
    Bracket* opener = brackets_;
    if (!opener) {
      appendText(u"]");
      return;
    }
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
    if (matched && makeLink(opener, dest, title)) return;
    removeBracket();
    pos_ = after;
    appendText(u"]");
  }

  bool makeLink(Bracket* opener, const QString& dest, const QString& title) {
    // A link holds no links. Before emphasis moves any node.
    takeBracketEmails(opener, !opener->image);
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
      MarkdownElement::Attributes attrs{{QStringLiteral("href"), dest}};
      if (!title.isEmpty()) attrs.emplace_back(QStringLiteral("title"), title);
      appendNode(
          MarkdownElement::element(QStringLiteral("a"), std::move(children), std::move(attrs)));
      // Earlier brackets make no more links, and earlier images no longer keep addresses text.
      // A bracket already passed over had everything below it passed over too.
      for (Bracket* b = brackets_; b; b = b->previous) {
        if (b->image ? !b->blocksAutolinks : !b->active) break;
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
  QString plainText(const MarkdownElement::Children& children) const {
    QString html;
    for (const MarkdownElement& c : children) {
      if (c.isElement() && c.tag() == u"img")
        html += escapedHtml(c.attribute(u"alt").value_or(QString()));
      else if (!(c.isElement() && c.tag() == u"br"))
        appendHtmlText(html, c);
    }
    // Line breaks read as spaces in a one-line attribute.
    return unescaped(html).replace(u'\n', u' ');
  }

  // The text content of `e` as HTML text; raw HTML of a plain-text run is still apart as it came.
  void appendHtmlText(QString& out, const MarkdownElement& e) const {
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

  bool footnoteReference(Bracket* opener, qsizetype closeAt) {
    const QStringView inner = s_.sliced(opener->index, closeAt - opener->index);
    if (inner.size() < 2 || inner[0] != u'^') return false;
    for (const QChar ch : inner)
      if (isUnicodeWhitespace(ch.unicode())) return false;
    const QString label = normalizedLabel(inner.sliced(1));
    if (!footnotes_->defined.contains(label)) return false;
    int number = footnotes_->numbers.value(label, 0);
    if (number == 0) {
      footnotes_->referenced.push_back(label);
      number = int(footnotes_->referenced.size());
      footnotes_->numbers.insert(label, number);
    }
    const int seen = ++footnotes_->referenceCount[label];
    const QString n = QString::number(number);
    const QString id =
        seen == 1 ? QStringLiteral("fnref-") + n : QStringLiteral("fnref-%1-%2").arg(n).arg(seen);
    MarkdownElement a = MarkdownElement::element(
        QStringLiteral("a"), {MarkdownElement::text(n)},
        {{QStringLiteral("href"), QStringLiteral("#fn-") + n}, {QStringLiteral("id"), id}});
    while (delimiters_ != opener->previousDelimiter)
      removeDelimiter(delimiters_);
    takeBracketEmails(opener, false);
    nodes_.erase(opener->node, nodes_.end());
    removeBracket();
    appendNode(
        MarkdownElement::element(QStringLiteral("sup"), {std::move(a)},
                                 {{QStringLiteral("class"), QStringLiteral("footnote-ref")}}));
    return true;
  }

  // --- autolinks and raw HTML ------------------------------------------------------------------
  void lessThan() {
    if (qsizetype n = matchAt(uriAutolinkPattern(), s_, pos_)) {
      const QStringView raw = s_.sliced(pos_ + 1, n - 2);
      appendNode(MarkdownElement::element(QStringLiteral("a"), {MarkdownElement::text(textOf(raw))},
                                          {{QStringLiteral("href"), normalizedUri(raw)}}));
      pos_ += n;
      return;
    }
    if (qsizetype n = matchAt(emailAutolinkPattern(), s_, pos_)) {
      const QStringView raw = s_.sliced(pos_ + 1, n - 2);
      appendNode(MarkdownElement::element(
          QStringLiteral("a"), {MarkdownElement::text(textOf(raw))},
          {{QStringLiteral("href"), QStringLiteral("mailto:") + normalizedUri(raw)}}));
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
  qsizetype findCloser(QStringView needle, qsizetype from, qsizetype& noneFrom) {
    if (noneFrom >= 0 && from >= noneFrom) return -1;
    const qsizetype at = s_.indexOf(needle, from);
    if (at < 0) noneFrom = noneFrom < 0 ? from : std::min(noneFrom, from);
    return at;
  }

  qsizetype rawHtml() {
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

  static bool mayStartWebAddress(char16_t c) {
    return c == u'w' || c == u'W' || c == u'h' || c == u'H' || c == u'f' || c == u'F';
  }

  // Where an extended autolink may start: an e-mail address after any character that cannot be
  // part of it; a web address only at a line edge, after white space or after one of "*_~(".
  bool isAutolinkCandidate(qsizetype at) const {
    const char16_t c = s_[at].unicode();
    if (!isAsciiAlnum(c) && c != u'.' && c != u'+' && c != u'-' && c != u'_') return false;
    // Without an "@" in the text only web addresses can start, and only with w, h or f.
    if (!hasAt_ && !mayStartWebAddress(c)) return false;
    if (at == 0) return true;
    const char16_t p = s_[at - 1].unicode();
    if (isEmailLocalChar(p)) return p == u'_' && mayStartWebAddress(c);
    return true;
  }

  bool tryExtendedAutolink() {
    if (!isAutolinkCandidate(pos_)) return false;
    const char32_t before = codePointBefore(s_, pos_);
    // Web addresses wait for the brackets before them: "[www.a.com](b)" stays one link. E-mail
    // addresses are linked at once and go back to text when a link closes around them.
    const bool webStart =
        autolinkBlockers_ == 0 && (isUnicodeWhitespace(before) || before == u'*' ||
                                   before == u'_' || before == u'~' || before == u'(');
    std::optional<mdautolink::Autolink> link;
    bool email = false;
    if (webStart) link = mdautolink::webAutolinkAt(s_, pos_);
    if (!link && !(before < 0x80 && isEmailLocalChar(char16_t(before)))) {
      link = mdautolink::emailAutolinkAt(s_, pos_);
      email = true;
    }
    if (!link) return false;
    const NodeIt node = emitAutolink(s_.sliced(pos_, link->length), link->href);
    if (email && brackets_) bracketEmails_.emplace_back(pos_ - link->length, node);
    return true;
  }

  NodeIt emitAutolink(QStringView shown, const QString& href) {
    const NodeIt node = appendNode(
        MarkdownElement::element(QStringLiteral("a"), {MarkdownElement::text(textOf(shown))},
                                 {{QStringLiteral("href"), normalizedUri(href)}}));
    pos_ += shown.size();
    return node;
  }

  const MarkdownExtensionSet& ext_;
  const QHash<QString, MarkdownLinkReference>& refs_;
  MarkdownFootnotes* footnotes_;
  QStringView startChars_;
  bool anyPosition_;
  bool html_;
  const MarkdownInlineParser::StartTables& tables_;
  const QString& wideStarts_;
  bool hasAt_ = false;
  QStringView s_;
  qsizetype pos_ = 0;
  RunArena arena_; // before everything that takes memory from it
  NodeList nodes_{arena_.resource()};
  QString& pending_;         // text of the node being written
  bool pendingOpen_ = false; // whether the next text joins it
  bool rawHtmlSeen_ = false; // raw HTML in a plain-text run, for joinRawHtml
  Delimiter* delimiters_ = nullptr;
  Bracket* brackets_ = nullptr;
  std::pmr::map<int, std::pmr::vector<qsizetype>> runsByLength_{arena_.resource()};
  bool backticksIndexed_ = false;
  qsizetype noComment_ = -1, noInstruction_ = -1, noCdata_ = -1, noDeclaration_ = -1;
  MarkdownInlineSearches searches_;
  int autolinkBlockers_ = 0; // brackets on the stack that keep web addresses text
  // E-mail autolinks made while a bracket was open, by their position, in order.
  std::vector<std::pair<qsizetype, NodeIt>> bracketEmails_;
};

} // namespace

MarkdownInlineParser::MarkdownInlineParser(const MarkdownExtensionSet& extensions,
                                           const QHash<QString, MarkdownLinkReference>& references,
                                           MarkdownFootnotes* footnotes, MarkdownTextForm form)
    : extensions_(extensions), references_(references), footnotes_(footnotes), form_(form) {
  for (const auto& syntax : extensions_.inlineSyntaxes) {
    const QStringView starts = syntax->startCharacters();
    if (starts.isEmpty()) anyPositionSyntax_ = true;
    for (const QChar c : starts)
      if (!startCharacters_.contains(c)) startCharacters_ += c;
  }
  using T = StartTables;
  for (char16_t c : u"\n\\`*_[]!<&")
    if (c) tables_.classes[c] |= T::kSpecial;
  if (extensions_.githubFlavoured) tables_.classes[u'~'] |= T::kSpecial;
  for (const QChar c : startCharacters_) {
    if (c.unicode() < 128)
      tables_.classes[c.unicode()] |= T::kSpecial | T::kExtension;
    else
      tables_.wideStarts += c;
  }
  for (char16_t c = 0; c < 128; ++c)
    if (mdautolink::isEmailLocalChar(c)) tables_.classes[c] |= T::kEmailChar;
  for (char16_t c : u"wWhHfF")
    if (c) tables_.classes[c] |= T::kWebStart;
  for (std::size_t i = 0; i < extensions_.inlineSyntaxes.size() && i < 32; ++i) {
    const std::uint32_t bit = std::uint32_t(1) << i;
    const QStringView starts = extensions_.inlineSyntaxes[i]->startCharacters();
    for (const QChar c : starts)
      if (c.unicode() < 128) tables_.syntaxStarts[c.unicode()] |= bit;
    if (starts.isEmpty())
      for (std::uint32_t& mask : tables_.syntaxStarts)
        mask |= bit;
  }
}

MarkdownElement::Children MarkdownInlineParser::parse(QStringView subject) const {
  if (const std::optional<QString> repaired = repairedText(subject)) return parseValid(*repaired);
  return parseValid(subject);
}

MarkdownElement::Children MarkdownInlineParser::parseValid(QStringView subject) const {
  InlineRun run(*this, extensions_, references_, footnotes_, startCharacters_, anyPositionSyntax_,
                subject, pending_);
  return run.run();
}

} // namespace yorb::richtext
