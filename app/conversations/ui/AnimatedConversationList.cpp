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
  tops_.assign(1, 0);
}

void AnimatedConversationList::setScrollArea(QScrollArea* area) {
  area_ = area;
  if (!area) return;
  connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &AnimatedConversationList::updateBuiltTiles);
  connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          &AnimatedConversationList::updateBuiltTiles);
}

QSize AnimatedConversationList::sizeHint() const {
  return {320, int(std::ceil(tops_.back()))};
}

void AnimatedConversationList::recomputeTops() {
  tops_.assign(std::size_t(items_.size()) + 1, 0);
  qreal top = 0;
  for (qsizetype i = 0; i < items_.size(); ++i) {
    tops_[std::size_t(i)] = top;
    top += moves_.heights.value(items_.at(i)->key, kUnmeasuredTileHeight);
  }
  tops_.back() = top;
}

void AnimatedConversationList::setItems(const ConversationItems& items) {
  QStringList oldKeys;
  oldKeys.reserve(items_.size());
  for (const auto& item : std::as_const(items_))
    oldKeys << item->key;
  QStringList newKeys;
  newKeys.reserve(items.size());
  for (const auto& item : items)
    newKeys << item->key;
  if (!oldKeys.isEmpty() && !newKeys.isEmpty()) {
    computeConversationMoves(oldKeys, newKeys, moves_);
  } else {
    // Nothing moves; only what the new list lacks is forgotten.
    ConversationMoveState kept;
    for (const QString& key : std::as_const(newKeys))
      if (moves_.heights.contains(key)) kept.heights.insert(key, moves_.heights.value(key));
    moves_ = kept;
  }
  items_ = items;
  index_.clear();
  index_.reserve(items_.size());
  for (qsizetype i = 0; i < items_.size(); ++i)
    index_.insert(items_.at(i)->key, int(i));
  recomputeTops();

  for (auto it = built_.begin(); it != built_.end();) {
    const auto at = index_.constFind(it.key());
    if (at == index_.constEnd()) {
      release(*it);
      it = built_.erase(it);
      continue;
    }
    it->tile->setItem(items_.at(*at));
    it->slide->update(moves_.offsets.value(it.key(), 0), moves_.counters.value(it.key(), 0),
                      moves_.stayAtTop.contains(it.key()));
    ++it;
  }
  updateGeometry();
  setFixedHeight(int(std::ceil(tops_.back())));
  updateBuiltTiles();
}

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

qreal AnimatedConversationList::tileTop(const QString& key) const {
  const auto at = index_.constFind(key);
  return at == index_.constEnd() ? 0 : tops_[std::size_t(*at)];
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
  const qreal top = area_->verticalScrollBar()->value() - inContent.y();
  return {top, top + area_->viewport()->height()};
}

void AnimatedConversationList::place(const QString& key, const Built& built) {
  const auto at = index_.constFind(key);
  if (at == index_.constEnd()) return;
  const qreal top = tops_[std::size_t(*at)];
  const qreal h = tops_[std::size_t(*at) + 1] - top;
  // Painted moved by the slide; the places of the others do not change.
  built.tile->setGeometry(0, int(std::round(top + built.slide->offset())), width(),
                          int(std::round(h)));
  if (built.slide->isRunning()) built.tile->raise();
}

void AnimatedConversationList::updateBuiltTiles() {
  if (items_.isEmpty()) return;
  const auto [viewTop, viewBottom] = visibleRange();
  const qreal from = viewTop - kBuildMargin;
  const qreal to = viewBottom + kBuildMargin;
  // Drop the tiles that left the built part (unless still sliding through it).
  for (auto it = built_.begin(); it != built_.end();) {
    const int i = index_.value(it.key());
    const bool outside = tops_[std::size_t(i) + 1] < from || tops_[std::size_t(i)] > to;
    if (outside && !it->slide->isRunning()) {
      release(*it);
      it = built_.erase(it);
    } else {
      ++it;
    }
  }
  bool remeasured = false;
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
      connect(b.slide, &ConversationTileSlide::offsetChanged, tile, [this, key] {
        const auto found = built_.constFind(key);
        if (found != built_.constEnd()) place(key, *found);
      });
      tile->setItem(items_.at(i));
      const qreal measured = tile->sizeHint().height();
      if (std::abs(moves_.heights.value(key, kUnmeasuredTileHeight) - measured) >= 0.5)
        remeasured = true;
      recordConversationTileHeight(moves_, key, measured);
      it = built_.insert(key, b);
      tile->show();
    }
    place(key, *it);
  }
  if (remeasured) {
    recomputeTops();
    setFixedHeight(int(std::ceil(tops_.back())));
    for (auto b = built_.cbegin(); b != built_.cend(); ++b)
      place(b.key(), *b);
  }
}

void AnimatedConversationList::resizeEvent(QResizeEvent*) {
  for (auto it = built_.cbegin(); it != built_.cend(); ++it)
    place(it.key(), *it);
  updateBuiltTiles();
}

void AnimatedConversationList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), core::themeOf(this).palette.background);
}

} // namespace yorb::conversations
