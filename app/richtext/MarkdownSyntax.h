#pragma once

#include "richtext/MarkdownElement.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace yorb::richtext {

// What a block syntax sees of the text: the current line and the lines after it, each with the
// markers of the enclosing containers (quotes, list items) already removed. The cursor ends at
// the first later line that does not continue those containers.
class MarkdownBlockCursor {
public:
  virtual ~MarkdownBlockCursor() = default;
  virtual bool isDone() const = 0;
  // The current line; empty once done.
  virtual QStringView current() const = 0;
  // The line `ahead` lines after the current one (0 is the current one), or nothing past the end.
  virtual std::optional<QStringView> peek(int ahead) const = 0;
  virtual void advance() = 0;
  // How many lines after the current one the first line is that `test` accepts, or nothing.
  // Answers are remembered per `key` (which must name the test) for the rest of the parse, so
  // that many candidate lines looking for the same closing line cost one scan together.
  virtual std::optional<int> firstLaterLine(QStringView key,
                                            const std::function<bool(QStringView)>& test) const = 0;
};

// A block syntax of the application, asked before the built-in ones at every line where a block
// may start. When `canParse` holds, `parse` consumes at least the current line and returns the
// block's element, or nothing when the lines it consumed make no block. Its text nodes hold plain
// text; the parser writes them in the tree's text form.
class MarkdownBlockSyntax {
public:
  virtual ~MarkdownBlockSyntax() = default;
  virtual bool canParse(const MarkdownBlockCursor& cursor) const = 0;
  virtual std::optional<MarkdownElement> parse(MarkdownBlockCursor& cursor) const = 0;
};

// Searches of one inline subject for the first position at or after a point that a test
// accepts (where a closer stands), remembered for the rest of the inline run: the answer found
// from a point holds for every later search under the same key from any point up to that
// answer. Openers that look for the same closer, thousands of them on one line, so cost one scan
// of the subject together instead of one each.
class MarkdownInlineSearches {
public:
  // The first position at or after `from` that `search` returns when asked from `from`; `key`
  // must name the search. `search(from)` returns that position, or -1 when there is none.
  // A template, so that asking costs no call through a function object: openers ask at every
  // position that may start one.
  template <class Search> qsizetype find(QStringView key, qsizetype from, Search&& search) {
    Answer& a = answerFor(key);
    // Nothing before the answer was accepted, so it is the answer from any point up to it.
    if (a.asked && from >= a.from && (a.at < 0 || from <= a.at)) return a.at;
    a.asked = true;
    a.from = from;
    a.at = search(from);
    return a.at;
  }

private:
  struct Answer {
    QString key;
    qsizetype from = 0;
    qsizetype at = -1;
    bool asked = false;
  };
  // The answer kept under `key`, a new one not yet asked when there is none.
  Answer& answerFor(QStringView key);
  std::vector<Answer> answers_;
};

// An inline syntax of the application, asked before the built-in ones at every position of an
// inline run that holds one of its start characters.
class MarkdownInlineSyntax {
public:
  virtual ~MarkdownInlineSyntax() = default;
  // The characters a match can begin with; empty means every position is tried.
  virtual QStringView startCharacters() const = 0;
  // Tries a match that begins exactly at `pos`; on success appends its elements (text nodes in
  // plain text) to `out` and returns the number of characters consumed (more than 0), else
  // returns 0. The subject is valid UTF-16 (no NUL, no unpaired surrogate). Searches for closers
  // go through `searches`, which belongs to this subject and is asked at positions that never
  // move back.
  virtual qsizetype match(QStringView subject, qsizetype pos, MarkdownInlineSearches& searches,
                          MarkdownElement::Children& out) const = 0;
};

// The syntaxes a parse uses on top of CommonMark, in the order they are asked.
struct MarkdownExtensionSet {
  std::vector<std::shared_ptr<const MarkdownBlockSyntax>> blockSyntaxes;
  std::vector<std::shared_ptr<const MarkdownInlineSyntax>> inlineSyntaxes;
  // Pipe tables, task list items, footnotes, strikethrough and extended autolinks.
  bool githubFlavoured = true;
};

} // namespace yorb::richtext
