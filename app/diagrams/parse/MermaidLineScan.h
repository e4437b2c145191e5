#pragma once

#include "diagrams/parse/MermaidTextCursor.h"

#include <QStringView>

namespace yorb::diagrams {

// Pieces of the kind parsers' line patterns, matched by hand. A backtracking matcher takes some
// of those patterns quadratically on a long line (a "[^\s]+" before an arrow that may stand
// anywhere in it, or a "\s*(.+)$" tail with a line terminator in it); these scans give the same
// matches in one pass. "\s" is ECMAScript's white space and "." takes no line terminator.
class MermaidLineScan {
public:
  explicit MermaidLineScan(QStringView line)
      : line_(line), lastTerminator_(lastRegexLineTerminator(line)) {}

  QStringView line() const { return line_; }
  qsizetype size() const { return line_.size(); }
  QStringView slice(qsizetype from, qsizetype to) const { return line_.sliced(from, to - from); }

  bool at(qsizetype pos, QStringView literal) const {
    return pos >= 0 && pos <= line_.size() && line_.sliced(pos).startsWith(literal);
  }
  bool isSpaceAt(qsizetype pos) const {
    return pos < line_.size() && isRegexSpace(line_[pos].unicode());
  }
  // "\s*" from `from`: where it stops.
  qsizetype skipSpaces(qsizetype from) const {
    while (isSpaceAt(from))
      ++from;
    return from;
  }
  // "[^\s]+" from `from`, taken greedily: where it stops (`from` when it matches nothing).
  qsizetype tokenEnd(qsizetype from) const {
    while (from < line_.size() && !isRegexSpace(line_[from].unicode()))
      ++from;
    return from;
  }
  // "\s+" from `from`: where it stops, or -1 when no white space stands there.
  qsizetype skipRequiredSpaces(qsizetype from) const {
    return isSpaceAt(from) ? skipSpaces(from) : -1;
  }

  // "\s*(.+)$" from `from`: the start of the group, or -1 (it then runs to the end).
  qsizetype spacedRestPlus(qsizetype from) const {
    const qsizetype s = skipSpaces(from);
    if (s < line_.size()) return s > lastTerminator_ ? s : -1;
    // Only white space is left: the group gets the last character unless it ends a line.
    if (s > from && !isRegexLineTerminator(line_[s - 1].unicode())) return s - 1;
    return -1;
  }
  // "\s*(.*)$" from `from`: the start of the group (the end when it is empty), or -1.
  qsizetype spacedRestStar(qsizetype from) const {
    const qsizetype s = skipSpaces(from);
    return s == line_.size() || s > lastTerminator_ ? s : -1;
  }
  // "\s*:\s*(.+)$" from `from`: the start of the text after the colon, or -1.
  qsizetype colonRestPlus(qsizetype from) const {
    const qsizetype c = skipSpaces(from);
    return c < line_.size() && line_[c] == u':' ? spacedRestPlus(c + 1) : -1;
  }

private:
  QStringView line_;
  qsizetype lastTerminator_;
};

} // namespace yorb::diagrams
