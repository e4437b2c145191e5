#pragma once

// The usage rings of the agent toolbar. CountdownRing: a percentage drawn as an arc around a
// short label, with an optional inner ring; a square button of its diameter with a round hover
// and press response. Disabled, it is drawn in the disabled colour and does not react. A change
// repaints it only when the picture changes (RingPainter::shouldRepaint).
// TimedUsageRing: a ring whose inner ring shows how much of a rate-limit window has passed; it is
// worked out again every 60 s while the ring exists.

#include "chat/RingPainter.h"

#include <QAbstractButton>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <optional>

namespace yorb::core {
class TimerSource;
}

namespace yorb::chat {

class CountdownRing : public QAbstractButton {
  Q_OBJECT
public:
  static constexpr qreal kStrokeWidth = 2.5;
  // The inner ring's colour while enabled: green 400.
  static constexpr QRgb kInnerGreen = 0xFF66BB6A;

  CountdownRing(QString label, qreal value, QColor color, qreal diameter,
                QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setValue(qreal value);
  void setColor(const QColor& color);
  void setDisabledRing(bool disabled);
  void setSecondaryValue(std::optional<qreal> value);
  // Runs on a tap while the ring is enabled.
  void setTapAction(std::function<void()> tap) { tap_ = std::move(tap); }

  QString label() const { return label_; }
  qreal value() const { return value_; }
  QColor color() const { return color_; }
  qreal diameter() const { return diameter_; }
  bool isDisabledRing() const { return disabled_; }
  std::optional<qreal> secondaryValue() const { return secondary_; }
  // What the ring draws now, in the widget's theme.
  RingPainter ringPainter() const;
  qreal labelFontSize() const;
  // Paints since construction: a change that draws the same picture adds none.
  int paintRequests() const { return paintRequests_; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  bool hitButton(const QPoint& pos) const override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  // Applies a change through `edit`, asking for a repaint only when the picture changed.
  void change(const std::function<void()>& edit);

  QString label_;
  qreal value_;
  QColor color_;
  qreal diameter_;
  bool disabled_ = false;
  std::optional<qreal> secondary_;
  std::function<void()> tap_;
  bool hovered_ = false;
  int paintRequests_ = 0;
};

class TimedUsageRing : public CountdownRing {
  Q_OBJECT
public:
  static constexpr int kRebuildMs = 60 * 1000;
  using Clock = std::function<QDateTime()>;

  // `clock` and `timers` default to the system's.
  TimedUsageRing(QString label, qreal value, QColor color, qreal diameter, QDateTime resetAt,
                 std::chrono::milliseconds window, QWidget* parent = nullptr, Clock clock = {},
                 core::TimerSource* timers = nullptr);

  QDateTime resetAt() const { return resetAt_; }
  std::chrono::milliseconds window() const { return window_; }
  void setWindow(QDateTime resetAt, std::chrono::milliseconds window);

private:
  void rebuild();
  void scheduleRebuild();

  QDateTime resetAt_;
  std::chrono::milliseconds window_;
  Clock clock_;
  core::TimerSource& timers_;
};

} // namespace yorb::chat
