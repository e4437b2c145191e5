/*
 * Sends a ping on each timer tick while the channel is connected, and closes the channel instead
 * once the time stored by recordPongTime is too old.
 */
#include "im/connection/ImHeartbeat.h"

#include "core/log/Log.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImFrameSender.h"

namespace yorb::im {

void ImHeartbeat::startHeartbeat() {
  state_.connection.heartbeatTimer.startPeriodic(kHeartbeatPeriodMs, [this] { tick(); });
}

void ImHeartbeat::recordPongTime() {
  state_.connection.lastPongAtMs = state_.monotonicMs();
}

void ImHeartbeat::tick() {
  const ImConnectionState& c = state_.connection;
  if (!c.isConnected.value() || !c.socket) return;
  // Zero means no time has been recorded yet, so there is no silence to measure.
  if (c.lastPongAtMs > 0 && state_.monotonicMs() - c.lastPongAtMs > kPongSilenceLimitMs) {
    core::writeLog(QStringLiteral("⚠️ Heartbeat timeout, force reconnect"));
    im_.closeChannel();
    return;
  }
  im_.send(makeFrame(QStringLiteral("ping"), state_.nowMs()), false);
}

} // namespace yorb::im
