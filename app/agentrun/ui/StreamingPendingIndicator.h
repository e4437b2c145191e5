#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace yorb::agentrun {

// Three dots that light up one after another while an agent's reply streams without text yet.
// The cycle (900 ms, each dot active for a third of it) runs from creation until the indicator is
// destroyed.
class StreamingPendingIndicator : public QWidget {
  Q_OBJECT
public:
  static constexpr int kCycleMs = 900;
  static constexpr int kFadeMs = 180;
  static constexpr qreal kIdleOpacity = 0.28;

  explicit StreamingPendingIndicator(const QColor& color, int dotSize = 6, int gap = 4,
                                     QWidget* parent = nullptr);

  // The dot lit at a point of the cycle (0 to 1).
  static int activeDot(qreal cycleValue);
  // A dot's opacity at a point of the cycle: the dot that just lit fades in and the one before it
  // fades out, each over 180 ms.
  static qreal dotOpacity(qreal cycleValue, int dot);

  QVariantAnimation* cycle() const { return cycle_; }
  QSize sizeHint() const override { return size(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor color_;
  int dotSize_;
  int gap_;
  QVariantAnimation* cycle_;
};

} // namespace yorb::agentrun
