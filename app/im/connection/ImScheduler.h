#pragma once

// The clock and the timers of the chat service. Every delay of the connection (backoff, heartbeat,
// time-outs, grace windows) goes through one scheduler, so tests run them on a clock of their own.

#include <QtGlobal>

#include <functional>
#include <memory>

namespace yorb::im {

class ImScheduler {
public:
  using TimerId = quint64;

  virtual ~ImScheduler() = default;

  // Milliseconds and microseconds since the epoch: for times that are stored or sent.
  virtual qint64 nowMs() const = 0;
  virtual qint64 nowMicros() const = 0;
  // A clock that only moves forward, the one the timers run on: for every duration (silences,
  // windows, gaps). Its values mean nothing outside this process.
  virtual qint64 monotonicMs() const = 0;

  // Calls `fire` once after `delayMs` (or every `delayMs` when `periodic`) until cancelled. The
  // id is never 0. A callback may cancel or start timers, its own included.
  virtual TimerId start(qint64 delayMs, bool periodic, std::function<void()> fire) = 0;
  // Unknown or finished ids are ignored.
  virtual void cancel(TimerId id) = 0;

  // The wall clock, the monotonic clock and Qt timers on the calling thread.
  static std::shared_ptr<ImScheduler> system();
};

// One timer field: none, or one armed timer. Arming again replaces it; a one-shot timer is
// forgotten before its callback runs, so the callback sees it as none.
class ImTimer {
public:
  explicit ImTimer(ImScheduler& scheduler) : scheduler_(&scheduler) {}
  ~ImTimer() { cancel(); }
  ImTimer(const ImTimer&) = delete;
  ImTimer& operator=(const ImTimer&) = delete;

  void startOnce(qint64 delayMs, std::function<void()> fire);
  void startPeriodic(qint64 periodMs, std::function<void()> fire);
  void cancel();
  bool isPending() const { return id_ != 0; }

private:
  void arm(qint64 delayMs, bool periodic, std::function<void()> fire);

  ImScheduler* scheduler_;
  ImScheduler::TimerId id_ = 0;
  quint64 arms_ = 0;
};

} // namespace yorb::im
