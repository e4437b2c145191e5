#pragma once

// The line cursor that the block phase of MarkdownBlockParser hands to the application's block
// syntaxes. Private to the parser.

#include "richtext/MarkdownBlockTree.h"
#include "richtext/MarkdownSyntax.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace yorb::richtext::mdblock {

// A later line with the markers of the containers from `container` up to the root removed, the
// way the line-by-line phase would when the line continues them all (laziness aside); nothing
// when it does not continue them.
std::optional<QString> continuedLine(QStringView line, const Block* container);

// Where an earlier look-ahead for one key and container stopped: lines `from` + 1 up to `end`
// (exclusive) were looked at, `found` is the first that matched or -1.
struct LookAhead {
  int from = 0;
  int end = 0;
  int found = -1;
};
// The look-aheads of one parse, by container and key. The few that a paragraph asks about on
// every line are found again among the last ones asked, without hashing or copying the key.
class LookAheadMemo {
public:
  LookAhead& at(quintptr container, QStringView key);

private:
  struct Entry {
    quintptr container;
    QString key;
    LookAhead state;
  };
  std::deque<Entry> entries_; // stays in place as it grows
  QHash<QPair<quintptr, QString>, Entry*> index_;
  std::array<Entry*, 4> recent_{};
  std::size_t nextRecent_ = 0;
};

// The line cursor handed to the application's block syntaxes.
class ContainerCursor final : public MarkdownBlockCursor {
public:
  ContainerCursor(const std::vector<QStringView>& lines, int line, QStringView first,
                  const Block* container, LookAheadMemo& memo);

  bool isDone() const override { return !peek(0); }
  QStringView current() const override { return peek(0).value_or(QStringView()); }
  std::optional<QStringView> peek(int ahead) const override {
    const int index = consumed_ + ahead;
    if (index == 0) return first_;
    while (int(views_.size()) < index && !ended_) {
      const int at = line_ + int(views_.size()) + 1;
      if (at >= int(lines_.size())) {
        ended_ = true;
        break;
      }
      const QStringView raw = lines_[std::size_t(at)];
      if (plain_) {
        views_.push_back(raw);
        continue;
      }
      std::optional<QString> l = continuedLine(raw, container_);
      if (!l) {
        ended_ = true;
        break;
      }
      stripped_.push_back(std::move(*l));
      views_.push_back(stripped_.back());
    }
    if (index - 1 < int(views_.size())) return views_[std::size_t(index - 1)];
    return std::nullopt;
  }
  void advance() override {
    if (!isDone()) ++consumed_;
  }
  std::optional<int> firstLaterLine(QStringView key,
                                    const std::function<bool(QStringView)>& test) const override {
    const int base = line_ + consumed_;
    LookAhead& memo = memo_.at(quintptr(container_), key);
    if (memo.end > memo.from && memo.from <= base && base < memo.end) {
      if (memo.found < 0) return std::nullopt;
      if (memo.found > base) return memo.found - base;
    }
    for (int ahead = 1;; ++ahead) {
      const std::optional<QStringView> l = peek(ahead);
      if (!l) {
        memo = {base, base + ahead, -1};
        return std::nullopt;
      }
      if (test(*l)) {
        memo = {base, base + ahead + 1, base + ahead};
        return ahead;
      }
    }
  }
  int consumed() const { return consumed_; }

private:
  const std::vector<QStringView>& lines_;
  QStringView first_;
  int line_;
  const Block* container_;
  LookAheadMemo& memo_;
  bool plain_ = true; // no container markers to remove
  int consumed_ = 0;
  mutable std::vector<QStringView> views_;
  // The views point into these strings' buffers, which stay where they are when the vector
  // moves the strings (a deque here cost two allocations for every line a block may start on).
  mutable std::vector<QString> stripped_;
  mutable bool ended_ = false;
};

} // namespace yorb::richtext::mdblock
