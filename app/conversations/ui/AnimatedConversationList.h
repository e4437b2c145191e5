#pragma once

// The tiles of the conversation list as one column inside the tab's scroll view. Only the tiles
// near the visible part are built; a tile keeps its widget and its slide while its item moves. A
// tile that leaves the built part waits hidden for the next item that comes into view, so
// scrolling builds few widgets and the column holds few.
// When the order changes, the tiles that moved furthest (at most twelve) are drawn at their old
// place first and slide into the new one.

#include "conversations/ConversationListItem.h"
#include "conversations/ConversationTileMoves.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

namespace yorb::conversations {

class ConversationTile;
class ConversationTileSlide;

class AnimatedConversationList : public QWidget {
  Q_OBJECT
public:
  // Makes an empty tile; the list hands it its item.
  using TileBuilder = std::function<ConversationTile*(QWidget* parent)>;

  // Tiles farther than this outside the visible part are not built.
  static constexpr int kBuildMargin = 250;
  // Tiles kept hidden for reuse; those beyond are deleted.
  static constexpr std::size_t kSpareTiles = 24;

  AnimatedConversationList(TileBuilder builder, QWidget* parent = nullptr);

  // The scroll view the list lies in, whose visible part decides which tiles are built.
  void setScrollArea(QScrollArea* area);
  void setItems(const ConversationItems& items);
  const ConversationItems& items() const { return items_; }

  // The built tile of an item, or none while it lies outside the built part.
  ConversationTile* builtTile(const QString& key) const;
  ConversationTileSlide* slideOf(const QString& key) const;
  // The top of an item's place in the list.
  qreal tileTop(const QString& key) const;
  int builtCount() const { return int(built_.size()); }
  // Every built tile reads its names and markers again.
  void refreshTiles();
  const ConversationMoveState& moveState() const { return moves_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

public Q_SLOTS:
  // Builds what came into view, drops what left it.
  void updateBuiltTiles();

protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

private:
  struct Built {
    ConversationTile* tile = nullptr;
    ConversationTileSlide* slide = nullptr;
    int row = 0; // of the item it shows
  };
  void recomputeTops();
  void place(const Built& built);
  void release(const Built& built);
  QPair<qreal, qreal> visibleRange() const;

  TileBuilder builder_;
  QPointer<QScrollArea> area_;
  ConversationItems items_;
  std::vector<qreal> heights_; // per item, as moves_.heights holds them
  std::vector<qreal> tops_;    // per item, plus the total height at the end
  ConversationMoveState moves_;
  QHash<QString, Built> built_;
  std::vector<Built> spare_;
};

} // namespace yorb::conversations
