#pragma once

// One egg of the pond's list: the emoji on a tile of the egg's colour, the name, the version, the
// install count, up to four lines of description and the vibe tag. Pressing it taps it.

#include "agents/EggMarketService.h"

#include <QWidget>

namespace yorb::agents {

class EggCardView : public QWidget {
  Q_OBJECT
public:
  explicit EggCardView(Egg egg, QWidget* parent = nullptr);
  const Egg& egg() const { return egg_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  // The tile's colour: the egg's own, or the theme's primary colour.
  QColor tileColor() const;

Q_SIGNALS:
  void tapped();

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  struct Layout;
  Layout layoutFor(int width) const;

  Egg egg_;
  bool pressed_ = false;
  bool hovered_ = false;
};

// The emoji on a rounded tile of `color` at 15 % opacity, painted into `box`.
void paintEggTile(QPainter& painter, const QRectF& box, const QString& emoji, const QColor& color);

} // namespace yorb::agents
