#pragma once

// A card that folds: its content is built anew for each state and the card's height follows
// over a short ease-out animation, clipping the content meanwhile. A press and release inside the
// tap target (when there is one) toggles.

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace yorb::cards {

class ChatCardToggleView : public QWidget {
  Q_OBJECT
public:
  bool animating() const;
  // The area a tap toggles in; null when nothing toggles.
  QWidget* tapTarget() const { return tapTarget_; }
  QColor accent() const { return accent_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  ChatCardToggleView(QColor accent, int minWidth, int maxWidth, int durationMs, QWidget* parent);

  // Builds the content of the current state; the card lays it out below its inset.
  virtual QWidget* buildContent() = 0;
  virtual void toggle() = 0;
  // Replaces the content; with `animate` the height moves from the old to the new one.
  void rebuild(bool animate);
  void setTapTarget(QWidget* target);

  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  bool inTapTarget(const QPointF& point) const;
  int contentHeight(int width) const;

  QColor accent_;
  int maxWidth_;
  int durationMs_;
  QWidget* content_ = nullptr;
  QPointer<QWidget> tapTarget_;
  QVariantAnimation* animation_ = nullptr;
  int shownHeight_ = -1; // while animating
  bool pressed_ = false;
};

} // namespace yorb::cards
