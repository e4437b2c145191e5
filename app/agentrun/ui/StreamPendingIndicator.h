#pragma once

// Three dots, one lit at a time, cycling while an agent's reply has not produced text yet.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace yorb::agentrun {

class StreamPendingIndicator : public QWidget {
  Q_OBJECT
public:
  static constexpr int kCycleMs = 900;

  explicit StreamPendingIndicator(QColor color, int dotSize = 6, int gap = 4,
                                  QWidget* parent = nullptr);

  // The dot drawn at full opacity now (0..2).
  int litDot() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor color_;
  int dot_;
  int gap_;
  QVariantAnimation* animation_;
};

} // namespace yorb::agentrun
