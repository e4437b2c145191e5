/*
 * Lays out the conversation items as one column and keeps tile widgets only for the rows near the
 * viewport. setItems() matches the old rows with the new, carries the heights over, works out the
 * slides and points the built tiles at their new rows. updateBuiltTiles(), which scrolling and
 * resizing run too, then releases and builds tiles around the view. Both rest on tops_, where row
 * i reaches from tops_[i] to tops_[i + 1], so it must be recomputed after a change of heights or
 * order.
 */
#include "conversations/ui/AnimatedConversationList.h"

#include "conversations/ConversationTileSlide.h"
#include "conversations/ui/ConversationTile.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace yorb::conversations {

AnimatedConversationList::AnimatedConversationList(TileBuilder builder, QWidget* parent)
    : QWidget(parent), builder_(std::move(builder)) {
  setObjectName(QStringLiteral("animatedConversationList"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // One zero entry makes tops_.back() valid before the first items arrive; sizeHint() reads it.
  tops_.assign(1, 0);
}

void AnimatedConversationList::setScrollArea(QScrollArea* area) {
  area_ = area;
  if (!area) return;
  connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &AnimatedConversationList::updateBuiltTiles);
  // The range can change while the scroll value stays the same, for instance when the viewport
  // grows, and other rows are then in view.
  connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          &AnimatedConversationList::updateBuiltTiles);
}

QSize AnimatedConversationList::sizeHint() const {
  return {320, int(std::ceil(tops_.back()))};
}

// Heights of 70, 80 and 70 give 0, 70, 150 and 220; the extra last entry is the total and also
// serves as the lower edge of the last row.
void AnimatedConversationList::recomputeTops() {
  tops_.resize(heights_.size() + 1);
  qreal top = 0;
  for (std::size_t i = 0; i < heights_.size(); ++i) {
    tops_[i] = top;
    top += heights_[i];
  }
  tops_.back() = top;
}

void AnimatedConversationList::setItems(const ConversationItems& items) {
  // A reorder touches the rows that moved; the rest is plain arrays.
  const ConversationRowMatch match = matchConversationRows(items_, items);
  std::vector<qreal> heights(std::size_t(items.size()));
  for (std::size_t j = 0; j < heights.size(); ++j) {
    const int old = match.oldRowOf[j];
    // A row without an old counterpart takes the height remembered for its key, or the estimate
    // until a tile is measured.
    heights[j] = old >= 0
                     ? heights_[std::size_t(old)]
                     : moves_.heights.value(items.at(qsizetype(j))->key, kUnmeasuredTileHeight);
  }
  // The old keys and tops are set aside before the members change, since the slides are computed
  // from the old and the new places together.
  const ConversationItems oldItems = items_;
  const std::vector<qreal> oldTops = std::move(tops_);
  items_ = items;
  heights_ = std::move(heights);
  recomputeTops();
  if (!oldItems.isEmpty() && !items_.isEmpty()) {
    computeConversationMoves(
        match, [&](qsizetype i) -> const QString& { return oldItems.at(i)->key; }, oldTops,
        [this](qsizetype j) -> const QString& { return items_.at(j)->key; }, tops_, moves_);
  } else {
    // Nothing moves; only what the new list lacks is forgotten.
    ConversationMoveState kept;
    for (const auto& item : std::as_const(items_))
      if (moves_.heights.contains(item->key))
        kept.heights.insert(item->key, moves_.heights.value(item->key));
    moves_ = kept;
  }

  for (auto it = built_.begin(); it != built_.end();) {
    // it->row is still the old row here and serves as the index into the match; a negative result
    // means the item is gone.
    const int row = match.newRowOf[std::size_t(it->row)];
    if (row < 0) {
      release(*it);
      it = built_.erase(it);
      continue;
    }
    // The row is set before the slide is updated, because place(), which follows the slide's
    // offset, reads the new tops_ by this row.
    it->row = row;
    it->tile->setItem(items_.at(row));
    it->slide->update(moves_.offsets.value(it.key(), 0), moves_.counters.value(it.key(), 0),
                      moves_.stayAtTop.contains(it.key()));
    ++it;
  }
  updateGeometry();
  setFixedHeight(int(std::ceil(tops_.back())));
  updateBuiltTiles();
}

// Leaves the entry in built_, which the caller erases. The disconnect matters because the slide's
// handler is tied to the old key; a reused slide would otherwise gather one handler per item it
// has served.
void AnimatedConversationList::release(const Built& built) {
  built.tile->hide();
  // Its place follows the item it shows next.
  disconnect(built.slide, &ConversationTileSlide::offsetChanged, nullptr, nullptr);
  if (spare_.size() < kSpareTiles) {
    spare_.push_back(built);
    return;
  }
  // Later: the tile may be the one whose tap changed the list.
  built.tile->deleteLater();
  built.slide->deleteLater();
}

ConversationTile* AnimatedConversationList::builtTile(const QString& key) const {
  const auto it = built_.constFind(key);
  return it == built_.constEnd() ? nullptr : it->tile;
}

ConversationTileSlide* AnimatedConversationList::slideOf(const QString& key) const {
  const auto it = built_.constFind(key);
  return it == built_.constEnd() ? nullptr : it->slide;
}

// Gives the settled place, without the offset of a running slide, and 0 for an unknown key.
qreal AnimatedConversationList::tileTop(const QString& key) const {
  const auto it = built_.constFind(key);
  if (it != built_.constEnd()) return tops_[std::size_t(it->row)];
  // Asked for once per jump, not per change: a walk is enough.
  for (qsizetype i = 0; i < items_.size(); ++i)
    if (items_.at(i)->key == key) return tops_[std::size_t(i)];
  return 0;
}

void AnimatedConversationList::refreshTiles() {
  for (const Built& b : std::as_const(built_))
    b.tile->refresh();
}

QPair<qreal, qreal> AnimatedConversationList::visibleRange() const {
  if (!area_ || !area_->widget()) return {0, qreal(height())};
  // The viewport's rectangle in the list's coordinates.
  const QWidget* content = area_->widget();
  const QPoint inContent = mapTo(content, QPoint(0, 0));
  // With a scroll value of 500 and the list starting 120 below the content's top, the visible part
  // starts at 380; a viewport of 600 ends it at 980.
  const qreal top = area_->verticalScrollBar()->value() - inContent.y();
  return {top, top + area_->viewport()->height()};
}

void AnimatedConversationList::place(const Built& built) {
  const qreal top = tops_[std::size_t(built.row)];
  const qreal h = tops_[std::size_t(built.row) + 1] - top;
  // Painted moved by the slide; the places of the others do not change.
  built.tile->setGeometry(0, int(std::round(top + built.slide->offset())), width(),
                          int(std::round(h)));
  // A sliding tile crosses its neighbours, so it is drawn above them.
  if (built.slide->isRunning()) built.tile->raise();
}

void AnimatedConversationList::updateBuiltTiles() {
  if (items_.isEmpty()) return;
  const auto [viewTop, viewBottom] = visibleRange();
  // A view from 380 to 980 thus builds the rows that touch 130 to 1230.
  const qreal from = viewTop - kBuildMargin;
  const qreal to = viewBottom + kBuildMargin;
  // Drop the tiles that left the built part (unless still sliding through it).
  for (auto it = built_.begin(); it != built_.end();) {
    const auto i = std::size_t(it->row);
    const bool outside = tops_[i + 1] < from || tops_[i] > to;
    // A tile still sliding is kept even outside; a later run releases it once the slide has ended.
    if (outside && !it->slide->isRunning()) {
      release(*it);
      it = built_.erase(it);
    } else {
      ++it;
    }
  }
  bool remeasured = false;
  // Finds the first top beyond the edge; the row before it holds the edge. With tops 0, 70, 150
  // and an edge at 100 this is index 2, so building starts at row 1. An edge above the list gives
  // -1, which is raised to 0. The total at the end is left out of the search, as it is no row.
  const auto first = std::upper_bound(tops_.begin(), tops_.end() - 1, from);
  int i = int(std::max<std::ptrdiff_t>(0, (first - tops_.begin()) - 1));
  for (; i < items_.size() && tops_[std::size_t(i)] <= to; ++i) {
    const QString& key = items_.at(i)->key;
    auto it = built_.find(key);
    if (it == built_.end()) {
      Built b;
      if (!spare_.empty()) {
        b = spare_.back();
        spare_.pop_back();
        // As a new one: settled at the item's counter, in place.
        b.slide->update(0, moves_.counters.value(key, 0), true);
      } else {
        b.tile = builder_(this);
        b.slide = new ConversationTileSlide(moves_.counters.value(key, 0), this);
      }
      ConversationTile* tile = b.tile;
      // The handler keeps the key and looks the tile up anew each time, since rows change with the
      // order and entries leave built_.
      connect(b.slide, &ConversationTileSlide::offsetChanged, tile, [this, key] {
        const auto found = built_.constFind(key);
        if (found != built_.constEnd()) place(*found);
      });
      tile->setItem(items_.at(i));
      const qreal measured = tile->sizeHint().height();
      // Compared before the new height is recorded, or the difference would be lost. Against a
      // remembered 72, a measured 72.3 leaves the column alone and 73 has it laid out again.
      if (std::abs(moves_.heights.value(key, kUnmeasuredTileHeight) - measured) >= 0.5)
        remeasured = true;
      recordConversationTileHeight(moves_, key, measured);
      heights_[std::size_t(i)] = moves_.heights.value(key);
      b.row = i;
      it = built_.insert(key, b);
      tile->show();
    }
    place(*it);
  }
  if (remeasured) {
    recomputeTops();
    // Must stay after the loops above: a new height can lead back into this method through the
    // resize or the scroll range, which may change built_ while an iterator is in use. The tops
    // are recomputed first because that run reads them.
    setFixedHeight(int(std::ceil(tops_.back())));
    // One corrected height shifts the rows below it, so the tiles placed earlier with the old tops
    // are placed again.
    for (const Built& b : std::as_const(built_))
      place(b);
  }
}

void AnimatedConversationList::resizeEvent(QResizeEvent*) {
  // The tiles that stay built take the new width here; the call after it handles the rows that
  // come into or leave the view.
  for (const Built& b : std::as_const(built_))
    place(b);
  updateBuiltTiles();
}

void AnimatedConversationList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), core::themeOf(this).palette.background);
}

} // namespace yorb::conversations
