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
  state_.connection.lastPongAtMs = state_.nowMs();
}

void ImHeartbeat::tick() {
  const ImConnectionState& c = state_.connection;
  if (!c.isConnected.value() || !c.socket) return;
  const qint64 now = state_.nowMs();
  if (c.lastPongAtMs > 0 && now - c.lastPongAtMs > kPongSilenceLimitMs) {
    core::writeLog(QStringLiteral("⚠️ Heartbeat timeout, force reconnect"));
    im_.closeChannel();
    return;
  }
  im_.send(makeFrame(QStringLiteral("ping"), now), false);
}

} // namespace yorb::im
