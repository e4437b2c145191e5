#pragma once

#include "diagrams/parse/MermaidTextCursor.h"

#include <QList>
#include <QStringView>

namespace yorb::diagrams {

// Where the white-space runs (ECMAScript's \s) of one line begin and end, so that hand-written
// matchers can skip a run in constant time however often a lazy or greedy group makes them try
// the positions inside it.
class MermaidSpaceRuns {
public:
  explicit MermaidSpaceRuns(QStringView text) : text_(text), next_(text.size() + 1) {
    const qsizetype n = text.size();
    next_[n] = n;
    for (qsizetype i = n - 1; i >= 0; --i) {
      // A space holds the end of its run; a non-space the end of its non-space run.
      const bool space = isRegexSpace(text[i].unicode());
      next_[i] = (i + 1 < n && isRegexSpace(text[i + 1].unicode()) == space) ? next_[i + 1] : i + 1;
    }
  }

  qsizetype size() const { return text_.size(); }
  bool isSpace(qsizetype i) const { return i < text_.size() && isRegexSpace(text_[i].unicode()); }
  // The first position at or after `i` that is not white space (size() when none).
  qsizetype skipSpaces(qsizetype i) const { return isSpace(i) ? next_[i] : qMin(i, size()); }
  // The first position at or after `i` that is white space (size() when none).
  qsizetype skipNonSpaces(qsizetype i) const {
    return i < size() && !isSpace(i) ? next_[i] : qMin(i, size());
  }

private:
  QStringView text_;
  QList<qsizetype> next_;
};

} // namespace yorb::diagrams
