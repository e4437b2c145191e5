/*
 * Builds outgoing frames and writes them as JSON text to the socket held in the connection state.
 * send() refuses a frame when there is no connected socket or when a required authentication is
 * lacking, and a failed write closes the channel. sendPushAck() numbers its frame by the clock in
 * milliseconds, while nextRequestSeq() hands out a separate growing series.
 */
#include "im/connection/ImFrameSender.h"

#include "core/log/Log.h"
#include "im/ImService.h"
#include "im/ImState.h"

namespace yorb::im {

json::Json makeFrame(const QString& command, std::optional<qint64> seq, json::Json payload) {
  json::Json frame = json::Json::object();
  frame["cmd"] = command.toStdString();
  if (seq) frame["seq"] = *seq;
  frame["payload"] = payload.is_null() ? json::Json::object() : std::move(payload);
  return frame;
}

bool ImFrameSender::send(const json::Json& frame, bool requireAuth) {
  ImConnectionState& c = state_.connection;
  if (!c.isConnected.value() || !c.socket) return false;
  if (requireAuth && !c.isAuthenticated.value()) return false;
  // Text the service or the user gave may hold broken UTF-8; it is replaced, never thrown on.
  const std::string text = frame.dump(-1, ' ', false, json::Json::error_handler_t::replace);
  QString error;
  if (c.socket->write(QString::fromStdString(text), &error)) return true;
  core::writeLog(QStringLiteral("❌ Send packet failed (") +
                 json::trimmedOrEmpty(json::field(frame, "cmd")) + QStringLiteral("): ") + error);
  im_.closeChannel();
  return false;
}

qint64 ImFrameSender::nextRequestSeq() {
  const qint64 now = state_.scheduler->nowMicros();
  // Keeps the numbers strictly rising when the clock stands still or steps back: after 500, a
  // clock of 500 or 480 gives 501.
  state_.lastRequestSeq = now > state_.lastRequestSeq ? now : state_.lastRequestSeq + 1;
  return state_.lastRequestSeq;
}

void ImFrameSender::sendPushAck(const QString& msgId) {
  const ImConnectionState& c = state_.connection;
  if (!c.isConnected.value() || !c.isAuthenticated.value() || !c.socket) return;
  json::Json payload = json::Json::object();
  payload["msg_id"] = msgId.toStdString();
  send(makeFrame(QStringLiteral("push_ack"), state_.nowMs(), std::move(payload)), true);
}

} // namespace yorb::im
