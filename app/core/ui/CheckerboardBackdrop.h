#pragma once

#include <QWidget>

namespace yorb::core {

// The checkerboard behind transparent pictures: a painted area without children that takes all
// the space its parent gives it. Its picture depends on its size alone, so it is only painted
// again when the size changes or the window asks.
class CheckerboardBackdrop : public QWidget {
  Q_OBJECT
public:
  explicit CheckerboardBackdrop(qreal cell = 12.0, QWidget* parent = nullptr);

  qreal cell() const { return cell_; }
  QSize sizeHint() const override { return {0, 0}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  qreal cell_;
};

} // namespace yorb::core
