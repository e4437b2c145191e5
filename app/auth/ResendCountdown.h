#pragma once

// The resend countdown of a code-sending screen: the seconds left (0 when none runs) and a
// one-second tick that counts them down and stops at 0. Started only after the service accepted
// a send; a new start, cancel() or the owner's end stops the running one.

#include <QObject>
#include <QProperty>

namespace yorb::core {
class TimerSource;
}

namespace yorb::auth {

inline constexpr int kSmsCountdownS = 60;
inline constexpr int kEmailCountdownS = 300;

class ResendCountdown : public QObject {
  Q_OBJECT
public:
  explicit ResendCountdown(QObject* parent = nullptr);

  // Ticks come from the system's timers unless a test gives its own; set before start.
  void setTimerSource(core::TimerSource* timers) { timers_ = timers; }

  void start(int seconds);
  // Stops the tick and sets the seconds left to 0.
  void cancel();
  bool isRunning() const { return running_; }

  int secondsLeft() const { return secondsLeft_.value(); }
  QBindable<int> bindableSecondsLeft() { return &secondsLeft_; }

private:
  void scheduleTick();

  core::TimerSource* timers_ = nullptr;
  QProperty<int> secondsLeft_{0};
  quint64 generation_ = 0; // a tick of an older run does nothing
  bool running_ = false;
};

// What a send button shows: the seconds followed by "s" while 1 or more are left, else its label.
QString countdownLabel(int secondsLeft, const QString& sendLabel);

} // namespace yorb::auth
