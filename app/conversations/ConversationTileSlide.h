#pragma once

// The slide of one conversation tile to its new place: given the start offset and move counter
// the list computed, it animates the tile's painted offset back to 0 over 260 ms (ease-out
// cubic). A new counter while sliding continues from where the tile is; a settled tile stops.

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

namespace yorb::conversations {

// The ease-out cubic curve, cubic Bézier (0.215, 0.61, 0.355, 1.0).
QEasingCurve easeOutCubicCurve();

class ConversationTileSlide : public QObject {
  Q_OBJECT
public:
  // A tile built for the first time takes its counter as it is: it appears in place.
  explicit ConversationTileSlide(int moveToken = 0, QObject* parent = nullptr);

  // The tile was built again with these values.
  void update(qreal startOffset, int moveToken, bool settled);
  // Where the tile is painted, relative to its place (positive: below it).
  qreal offset() const;
  bool isRunning() const;
  QVariantAnimation* animation() const { return animation_; }

Q_SIGNALS:
  void offsetChanged(qreal offset);

private:
  QVariantAnimation* animation_;
  int token_ = 0;
  bool running_ = false; // false: a constant 0
};

} // namespace yorb::conversations
