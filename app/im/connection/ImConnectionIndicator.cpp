/*
 * Keeps the connection stage and three grace windows, each made of a deadline and a timer in the
 * shared connection state. A Window bundles references to those fields, so the same open(), arm()
 * and close() serve different windows. A stage change runs from setConnectionStage() through
 * updateConnectionGraceTimers() to the connecting and reconnect windows, while the lifecycle
 * window opens on request. A deadline of 0 means closed, and a raised revision tells observers to
 * ask the isIn...Grace() methods again.
 */
#include "im/connection/ImConnectionIndicator.h"

#include "im/ImService.h"
#include "im/ImState.h"

namespace yorb::im {

ImConnectionIndicator::Window ImConnectionIndicator::connectingWindow() {
  ImConnectionState& c = state_.connection;
  return {c.connectingGraceUntilMs, c.connectingGraceTimer, kConnectingGraceMs, false};
}

ImConnectionIndicator::Window ImConnectionIndicator::reconnectWindow() {
  ImConnectionState& c = state_.connection;
  return {c.reconnectGraceUntilMs, c.reconnectGraceTimer, kReconnectGraceMs, false};
}

ImConnectionIndicator::Window ImConnectionIndicator::lifecycleWindow() {
  ImConnectionState& c = state_.connection;
  return {c.lifecycleGraceUntilMs, c.lifecycleGraceTimer, kLifecycleGraceMs, true};
}

void ImConnectionIndicator::bumpRevision() {
  ImConnectionState& c = state_.connection;
  c.connectionIndicatorRevision = c.connectionIndicatorRevision.value() + 1;
}

void ImConnectionIndicator::setConnectionStage(ImConnectionStage stage) {
  ImConnectionState& c = state_.connection;
  // Reporting the current stage again touches neither the windows nor the revision.
  if (stage == c.connectionStage.value()) return;
  c.connectionStage = stage;
  if (stage == ImConnectionStage::connected) {
    c.hasConnectedOnce = true;
    c.initialConnectPending = false;
  } else if (stage == ImConnectionStage::kicked) {
    c.initialConnectPending = false;
  }
  updateConnectionGraceTimers(stage);
}

void ImConnectionIndicator::updateConnectionGraceTimers(ImConnectionStage stage) {
  const ImConnectionState& c = state_.connection;
  const bool inFlight = stage == ImConnectionStage::connecting ||
                        stage == ImConnectionStage::authenticating ||
                        stage == ImConnectionStage::reconnecting;
  if (c.initialConnectPending && inFlight)
    open(connectingWindow());
  else
    close(connectingWindow());

  // Until the first connection is settled the connecting window does the work, and the reconnect
  // window is kept shut.
  if (c.initialConnectPending) {
    close(reconnectWindow());
    return;
  }
  switch (stage) {
  case ImConnectionStage::disconnected:
  case ImConnectionStage::reconnecting:
    open(reconnectWindow());
    break;
  case ImConnectionStage::connected:
  case ImConnectionStage::kicked:
    close(reconnectWindow());
    break;
  // These two leave the reconnect window as it is, so an outage keeps one deadline across retries:
  // opened at 1000, it ends at 6000 whatever attempts run in between.
  case ImConnectionStage::connecting:
  case ImConnectionStage::authenticating:
    break;
  }
}

void ImConnectionIndicator::open(Window w) {
  // A window whose deadline has passed stays as it is until it has been closed.
  if (w.untilMs != 0) return;
  w.untilMs = state_.monotonicMs() + w.lengthMs;
  bumpRevision();
  arm(w);
}

void ImConnectionIndicator::arm(Window w) {
  w.timer.cancel();
  if (w.untilMs == 0) return;
  const qint64 remaining = w.untilMs - state_.monotonicMs();
  if (remaining <= 0) {
    // The connecting and reconnect windows keep their passed deadline. Being non-zero, it makes
    // open() refuse a fresh window until close() has reset it, so one long outage gets a single
    // grace period.
    if (w.zeroWhenOver) w.untilMs = 0;
    bumpRevision();
    return;
  }
  // The window's fields live in the state, which outlives this part's timers.
  qint64* until = &w.untilMs;
  ImTimer* timer = &w.timer;
  const qint64 length = w.lengthMs;
  const bool zero = w.zeroWhenOver;
  w.timer.startOnce(remaining, [this, until, timer, length, zero] {
    // If the timer fires ahead of the deadline, the rest is waited out: at 5998 with a deadline of
    // 6000, arm() starts another 2 ms.
    if (state_.monotonicMs() < *until) {
      arm(Window{*until, *timer, length, zero});
      return;
    }
    if (zero) *until = 0;
    bumpRevision();
  });
}

void ImConnectionIndicator::close(Window w) {
  // Closing a window that is already closed leaves the revision alone.
  if (w.untilMs == 0 && !w.timer.isPending()) return;
  w.untilMs = 0;
  w.timer.cancel();
  bumpRevision();
}

bool ImConnectionIndicator::isInConnectingGrace() const {
  const ImConnectionState& c = state_.connection;
  return c.connectingGraceUntilMs > 0 && state_.monotonicMs() < c.connectingGraceUntilMs;
}

bool ImConnectionIndicator::isInReconnectGrace() const {
  const ImConnectionState& c = state_.connection;
  return c.reconnectGraceUntilMs > 0 && state_.monotonicMs() < c.reconnectGraceUntilMs;
}

// Not const, because a lapsed deadline is reset on the spot when the question comes before the
// timer has run.
bool ImConnectionIndicator::isInLifecycleGrace() {
  ImConnectionState& c = state_.connection;
  if (c.lifecycleGraceUntilMs <= 0) return false;
  if (state_.monotonicMs() < c.lifecycleGraceUntilMs) return true;
  c.lifecycleGraceUntilMs = 0;
  c.lifecycleGraceTimer.cancel();
  return false;
}

void ImConnectionIndicator::openLifecycleGrace() {
  ImConnectionState& c = state_.connection;
  const qint64 candidate = state_.monotonicMs() + kLifecycleGraceMs;
  // A later call extends a running window, which open() would refuse: opened at 1000 it ends at
  // 6000, and a call at 3000 moves that to 8000.
  if (c.lifecycleGraceUntilMs >= candidate) return;
  c.lifecycleGraceUntilMs = candidate;
  bumpRevision();
  arm(lifecycleWindow());
}

// The timers live in the state but their callbacks use this part, so they are stopped when the
// service closes.
void ImConnectionIndicator::onServiceClosing() {
  ImConnectionState& c = state_.connection;
  c.connectingGraceTimer.cancel();
  c.reconnectGraceTimer.cancel();
  c.lifecycleGraceTimer.cancel();
}

} // namespace yorb::im
