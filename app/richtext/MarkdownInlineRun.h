#pragma once

// One run of the inline phase over one subject: the state of commonmark's inline algorithm, for
// the inline parser alone. Its constructs are handled each in a file of its own:
// MarkdownInlineRun.cpp (dispatch, text, escapes, entities, code spans),
// MarkdownInlineEmphasis.cpp, MarkdownInlineLinks.cpp (links, images, footnote references) and
// MarkdownInlineAutolinks.cpp (autolinks and raw HTML). What the hot text loop calls stays here,
// inline.

#include "richtext/MarkdownAutolinks.h"
#include "richtext/MarkdownInlineParser.h"
#include "richtext/MarkdownText.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <list>
#include <map>
#include <memory_resource>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace yorb::richtext::mdinline {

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

class InlineRun {
public:
  InlineRun(const MarkdownInlineParser& owner, const MarkdownExtensionSet& ext,
            const QHash<QString, MarkdownLinkReference>& refs, MarkdownFootnotes* footnotes,
            QStringView startChars, bool anyPosition, QStringView subject, QString& pending,
            MarkdownTextStore& texts)
      : ext_(ext), refs_(refs), footnotes_(footnotes), startChars_(startChars),
        anyPosition_(anyPosition), html_(owner.textForm() == MarkdownTextForm::html),
        tables_(owner.startTables()), wideStarts_(tables_.wideStarts), s_(subject),
        pending_(pending), texts_(texts) {
    hasAt_ = s_.contains(u'@');
    pending_.resize(0);
  }

  MarkdownElement::Children run();

private:
  using Tables = MarkdownInlineParser::StartTables;

  // Appends `n` to a finished list of nodes: adjacent text nodes become one, empty ones go. Raw
  // HTML of a plain-text parse stays apart until the run ends (see joinRawHtml).
  static void appendMerged(MarkdownElement::Children& out, MarkdownElement&& n);
  static void joinRawHtml(MarkdownElement::Children& list);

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
      mdtext::appendEscapedHtml(pending_, raw);
    else
      pending_ += raw;
    pendingOpen_ = true;
  }
  void flushText() {
    if (pendingOpen_) writePending();
  }
  // Out of line, as appendNode: every construct makes nodes, and one copy of the code serves
  // them all.
  void writePending();
  NodeIt appendNode(MarkdownElement&& e);
  // `raw` in the parse's text form.
  QString textOf(QStringView raw) const {
    return html_ ? mdtext::escapedHtml(raw) : raw.toString();
  }
  QString textOf(const QString& raw) const { return html_ ? mdtext::escapedHtml(raw) : raw; }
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

  // --- dispatch, text, escapes, entities and code spans ---------------
  bool isWideStart(char16_t c) const {
    return !wideStarts_.isEmpty() && wideStarts_.contains(QChar(c));
  }
  bool isExtensionStart(char16_t c) const {
    return anyPosition_ || (c < 128 ? (tables_.classes[c] & Tables::kExtension) : isWideStart(c));
  }
  void step();
  void textRun();
  bool tryExtensions();
  void newline();
  void backslash();
  void entity();
  void indexBackticks(qsizetype start);
  void backticks();

  // --- emphasis and strikethrough --------------------------------
  void delimiterRun(char16_t c);
  void removeDelimiter(Delimiter* d);
  static int bottomIndex(const Delimiter* closer);
  bool wrap(NodeIt opener, NodeIt closer, const QString& tag,
            MarkdownElement::Attributes attrs = {});
  void processEmphasis(Delimiter* stackBottom);

  // --- links, images and footnote references ------------------------
  void openBracket(bool image);
  void removeBracket();
  void takeBracketEmails(const Bracket* opener, bool unwrap);
  void skipSpaceNewline();
  std::optional<QString> linkDestination();
  std::optional<QString> linkTitle();
  qsizetype linkLabel(qsizetype at) const;
  void closeBracket();
  bool makeLink(Bracket* opener, const QString& dest, const QString& title);
  QString plainText(const MarkdownElement::Children& children) const;
  void appendHtmlText(QString& out, const MarkdownElement& e) const;
  bool footnoteReference(Bracket* opener, qsizetype closeAt);

  // --- autolinks and raw HTML -----------------------------------
  static bool mayStartWebAddress(char16_t c) {
    return c == u'w' || c == u'W' || c == u'h' || c == u'H' || c == u'f' || c == u'F';
  }

  // Where an extended autolink may start: an e-mail address after any character that cannot be
  // part of it; a web address only at a line edge, after white space or after one of "*_~(".
  bool isAutolinkCandidate(qsizetype at) const {
    const char16_t c = s_[at].unicode();
    if (!mdtext::isAsciiAlnum(c) && c != u'.' && c != u'+' && c != u'-' && c != u'_') return false;
    // Without an "@" in the text only web addresses can start, and only with w, h or f.
    if (!hasAt_ && !mayStartWebAddress(c)) return false;
    if (at == 0) return true;
    const char16_t p = s_[at - 1].unicode();
    if (mdautolink::isEmailLocalChar(p)) return p == u'_' && mayStartWebAddress(c);
    return true;
  }
  void lessThan();
  qsizetype findCloser(QStringView needle, qsizetype from, qsizetype& noneFrom);
  qsizetype rawHtml();
  bool tryExtendedAutolink();
  NodeIt emitAutolink(QStringView shown, const QString& href);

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
  MarkdownTextStore& texts_; // where finished texts are kept
  bool pendingOpen_ = false; // whether the next text joins it
  bool rawHtmlSeen_ = false; // raw HTML in a plain-text run, for joinRawHtml
  Delimiter* delimiters_ = nullptr;
  Bracket* brackets_ = nullptr;
  std::pmr::map<int, std::pmr::vector<qsizetype>> runsByLength_{arena_.resource()};
  bool backticksIndexed_ = false;
  qsizetype noComment_ = -1, noInstruction_ = -1, noCdata_ = -1, noDeclaration_ = -1;
  qsizetype noTagEnd_ = -1; // from where no ">" follows
  MarkdownInlineSearches searches_;
  MarkdownElement::Children matched_; // a syntax's elements; its room serves every match
  int autolinkBlockers_ = 0;          // brackets on the stack that keep web addresses text
  // E-mail autolinks made while a bracket was open, by their position, in order.
  std::vector<std::pair<qsizetype, NodeIt>> bracketEmails_;
};

} // namespace yorb::richtext::mdinline
