#include "richtext/ChatMarkdownSegmentScanner.h"

#include "core/text/CodePoints.h"
#include "core/text/TextTrim.h"
#include "richtext/MarkdownFences.h"

#include <algorithm>
#include <array>
#include <utility>

namespace yorb::richtext {

namespace {

using Segment = ChatMarkdownSegment;
using SegmentType = ChatMarkdownSegmentType;

constexpr bool isAsciiLetter(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The characters at which a segment other than fenced code or a reference definition may start,
// and the line feed, after which a line starts.
constexpr bool isSpecial(char16_t c) noexcept {
  constexpr std::uint64_t low =
      (std::uint64_t(1) << u'\n') | (std::uint64_t(1) << u'!') | (std::uint64_t(1) << u'<');
  constexpr std::uint64_t high = (std::uint64_t(1) << (u'\\' - 64)) |
                                 (std::uint64_t(1) << (u'`' - 64)) |
                                 (std::uint64_t(1) << (u'[' - 64));
  return c < 64 ? (low >> c) & 1 : c < 128 && ((high >> (c - 64)) & 1);
}

// The state of one scan: look-ahead results that later positions can reuse, so that texts full of
// unmatched brackets, backticks or "<" stay linear instead of searching to the end again and
// again.
class Scan {
  using Pairs = std::vector<std::pair<qsizetype, qsizetype>>;

public:
  Scan(QStringView text, std::vector<Segment>& out) : t_(text), n_(text.size()), out_(out) {}

  void run() {
    qsizetype plainStart = 0;
    qsizetype i = 0;
    // One segment under construction, reset only after a match: it is too big to build afresh
    // at every position. The look-aheads fill it only when they match.
    Segment s;
    while (i < n_) {
      bool found = false;
      if (i == 0 || t_[i - 1] == u'\n') found = fencedCode(i, s) || referenceDefinition(i, s);
      if (!found) {
        switch (t_[i].unicode()) {
        case u'\\':
          found = escape(i, s);
          break;
        case u'`':
          found = inlineCode(i, s);
          break;
        case u'!':
          found = i + 1 < n_ && t_[i + 1] == u'[' && destination(i, i + 1, s);
          break;
        case u'[':
          found = destination(i, i, s);
          break;
        case u'<':
          found = htmlLike(i, s);
          break;
        default:
          break;
        }
      }
      if (!found) {
        // Nothing can start before the next character of interest or the next line start.
        ++i;
        while (i < n_ && !isSpecial(t_[i].unicode()) && t_[i - 1] != u'\n')
          ++i;
        continue;
      }
      emitPlain(plainStart, i);
      s.start = i;
      s.text = t_.sliced(i, s.end - i);
      i = s.end;
      plainStart = i;
      out_.push_back(s);
      s = Segment{};
    }
    emitPlain(plainStart, n_);
  }

private:
  void emitPlain(qsizetype from, qsizetype to) {
    if (to <= from) return;
    Segment s;
    s.start = from;
    s.end = to;
    s.text = t_.sliced(from, to - from);
    out_.push_back(s);
  }

  qsizetype lineEnd(qsizetype from) const {
    const qsizetype e = t_.indexOf(u'\n', from);
    return e < 0 ? n_ : e;
  }

  // Position after at most three spaces from a line start.
  qsizetype afterIndent(qsizetype lineStart) const {
    qsizetype p = lineStart;
    while (p < n_ && p - lineStart < 3 && t_[p] == u' ')
      ++p;
    return p;
  }

  bool isClosingFence(qsizetype lineStart, qsizetype end, QChar marker, qsizetype length) const {
    const qsizetype p = afterIndent(lineStart);
    return closesFence(t_.sliced(p, end - p), marker, length);
  }

  bool fencedCode(qsizetype lineStart, Segment& s) const {
    const qsizetype p = afterIndent(lineStart);
    if (p >= n_ || (t_[p] != u'`' && t_[p] != u'~')) return false;
    const QChar marker = t_[p];
    qsizetype runEnd = p;
    while (runEnd < n_ && t_[runEnd] == marker)
      ++runEnd;
    const qsizetype length = runEnd - p;
    if (length < 3) return false;

    s.type = SegmentType::fencedCode;
    s.fence = t_.sliced(p, length);
    const qsizetype openEnd = lineEnd(runEnd);
    const QStringView info = text::trimmedView(t_.sliced(runEnd, openEnd - runEnd));
    if (!info.isEmpty()) {
      s.info = info;
      qsizetype w = 0;
      while (w < info.size() && !text::isTrimSpace(info[w].unicode()))
        ++w;
      s.language = info.first(w);
    }
    const qsizetype contentStart = openEnd < n_ ? openEnd + 1 : n_;
    for (qsizetype line = contentStart; line < n_;) {
      const qsizetype end = lineEnd(line);
      if (isClosingFence(line, end, marker, length)) {
        s.content = t_.sliced(contentStart, line - contentStart);
        s.end = end < n_ ? end + 1 : n_;
        return true;
      }
      line = end + 1;
    }
    s.content = t_.sliced(contentStart);
    s.closed = false;
    s.end = n_;
    return true;
  }

  // A line starting with "[label]:" after at most three spaces.
  bool referenceDefinition(qsizetype lineStart, Segment& s) const {
    const qsizetype p = afterIndent(lineStart);
    if (p >= n_ || t_[p] != u'[') return false;
    const qsizetype end = lineEnd(p);
    const qsizetype close = t_.first(end).indexOf(u']', p + 1);
    if (close <= p + 1 || close + 1 >= end || t_[close + 1] != u':') return false;
    s.type = SegmentType::referenceDefinition;
    s.end = end < n_ ? end + 1 : n_;
    return true;
  }

  bool escape(qsizetype i, Segment& s) const {
    if (i + 1 >= n_) return false;
    s.type = SegmentType::escaped;
    // The whole escaped code point, so that no segment ends inside a surrogate pair.
    s.end = i + 1 + text::codePointLengthAt(t_, i + 1);
    return true;
  }

  bool inlineCode(qsizetype i, Segment& s) {
    qsizetype runEnd = i;
    while (runEnd < n_ && t_[runEnd] == u'`')
      ++runEnd;
    const qsizetype length = runEnd - i;
    const qsizetype close = findRun(t_.sliced(i, length), runEnd);
    if (close < 0) return false;
    s.type = SegmentType::inlineCode;
    s.content = t_.sliced(runEnd, close - runEnd);
    s.end = close + length;
    return true;
  }

  // First occurrence of the backtick run `run` at or after `from`.
  qsizetype findRun(QStringView run, qsizetype from) {
    if (run.size() >= qsizetype(runMemo_.size())) return t_.indexOf(run, from);
    Memo& m = runMemo_[std::size_t(run.size())];
    if (m.from < 0 || m.from > from || (m.at >= 0 && m.at < from)) {
      m.from = from;
      m.at = t_.indexOf(run, from);
    }
    return m.at;
  }

  // "[...](...)" from `begin` ("!" of an image or "[" of a link); `open` is the "[".
  bool destination(qsizetype begin, qsizetype open, Segment& s) {
    const qsizetype close = matching(open, u'[', u']', brackets_);
    if (close < 0 || close + 1 >= n_ || t_[close + 1] != u'(') return false;
    const qsizetype p = close + 2;
    qsizetype end = -1;
    if (p < n_ && t_[p] == u'<') {
      const qsizetype angle = nextAngle(p + 1);
      if (angle < 0 || angle + 1 >= n_ || t_[angle + 1] != u')') return false;
      end = angle + 2;
    } else {
      const qsizetype paren = matching(close + 1, u'(', u')', parens_);
      if (paren < 0) return false;
      end = paren + 1;
    }
    s.type = begin == open ? SegmentType::linkDestination : SegmentType::imageDestination;
    s.end = end;
    return true;
  }

  bool htmlLike(qsizetype i, Segment& s) {
    if (i + 1 >= n_) return false;
    const char16_t c = t_[i + 1].unicode();
    if (!isAsciiLetter(c) && c != u'/' && c != u'!' && c != u'?') return false;
    if (gt_.from < 0 || gt_.from > i + 1 || (gt_.at >= 0 && gt_.at < i + 1)) {
      gt_.from = i + 1;
      gt_.at = t_.indexOf(u'>', i + 1);
    }
    if (gt_.at < 0) return false;
    s.type = SegmentType::htmlLike;
    s.end = gt_.at + 1;
    return true;
  }

  // The look-aheads below walk at most this far before they turn to the index of the whole text.
  static constexpr qsizetype kDirectBudget = 256;

  // The closing character that matches the opening one at `open` ("a backslash skips the next
  // character"); -1 when none.
  qsizetype matching(qsizetype open, char16_t opening, char16_t closing, const Pairs& index) {
    int depth = 1;
    const qsizetype limit = std::min(n_, open + kDirectBudget);
    for (qsizetype k = open + 1; k < limit; ++k) {
      const char16_t c = t_[k].unicode();
      if (c == u'\\') {
        ++k;
      } else if (c == opening) {
        ++depth;
      } else if (c == closing && --depth == 0) {
        return k;
      }
    }
    if (limit == n_) return -1;
    buildIndex();
    return matchOf(index, open);
  }

  // The first ">" at or after `from` that no backslash skips; -1 when none.
  qsizetype nextAngle(qsizetype from) {
    const qsizetype limit = std::min(n_, from + kDirectBudget);
    for (qsizetype k = from; k < limit; ++k) {
      const char16_t c = t_[k].unicode();
      if (c == u'\\') {
        ++k;
      } else if (c == u'>') {
        return k;
      }
    }
    if (limit >= n_) return -1;
    buildIndex();
    const auto it = std::lower_bound(angles_.begin(), angles_.end(), from);
    return it == angles_.end() ? -1 : *it;
  }

  // Bracket matching with "a backslash skips the next character". Which characters a backslash
  // skips does not depend on where a look-ahead starts (a run of backslashes pairs up from its
  // first one, and a look-ahead always starts on a bracket), so one stack pass over the whole
  // text answers every look-ahead of the scan.
  void buildIndex() {
    if (indexed_) return;
    indexed_ = true;
    std::vector<std::size_t> openBrackets;
    std::vector<std::size_t> openParens;
    for (qsizetype i = 0; i < n_; ++i) {
      switch (t_[i].unicode()) {
      case u'\\':
        ++i;
        break;
      case u'[':
        openBrackets.push_back(brackets_.size());
        brackets_.emplace_back(i, -1);
        break;
      case u']':
        if (!openBrackets.empty()) {
          brackets_[openBrackets.back()].second = i;
          openBrackets.pop_back();
        }
        break;
      case u'(':
        openParens.push_back(parens_.size());
        parens_.emplace_back(i, -1);
        break;
      case u')':
        if (!openParens.empty()) {
          parens_[openParens.back()].second = i;
          openParens.pop_back();
        }
        break;
      case u'>':
        angles_.push_back(i);
        break;
      default:
        break;
      }
    }
  }

  static qsizetype matchOf(const Pairs& pairs, qsizetype open) {
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), open,
                                     [](const auto& p, qsizetype pos) { return p.first < pos; });
    return it != pairs.end() && it->first == open ? it->second : -1;
  }

  struct Memo {
    qsizetype from = -1;
    qsizetype at = -1;
  };

  const QStringView t_;
  const qsizetype n_;
  std::vector<Segment>& out_;
  bool indexed_ = false;
  Pairs brackets_;
  Pairs parens_;
  std::vector<qsizetype> angles_;
  Memo gt_;
  std::array<Memo, 16> runMemo_{};
};

} // namespace

const ChatMarkdownSegmentScanner& ChatMarkdownSegmentScanner::shared() {
  static const ChatMarkdownSegmentScanner scanner;
  return scanner;
}

std::vector<ChatMarkdownSegment> ChatMarkdownSegmentScanner::scan(QStringView text) const {
  std::vector<ChatMarkdownSegment> out;
  Scan(text, out).run();
  return out;
}

} // namespace yorb::richtext
