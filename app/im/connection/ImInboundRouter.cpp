#include "im/connection/ImInboundRouter.h"

#include "core/log/Log.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImCommandTable.h"
#include "im/connection/ImReplyMatcher.h"

namespace yorb::im {

namespace {

using json::Json;

// The pre-router's reading: the decoded frame, or a discarded value for text that is not a JSON
// object. It never fails; the dispatcher reports what is wrong with the text.
Json decodeFrame(const QString& text) {
  const std::string utf8 = text.toStdString();
  if (!json::jsonNestingWithin(utf8)) return Json(Json::value_t::discarded);
  Json frame = Json::parse(utf8, nullptr, false);
  if (!frame.is_object()) return Json(Json::value_t::discarded);
  return frame;
}

// The dispatcher's reading: the frame object, or none with the reason in `error`.
std::optional<Json> decodeForDispatch(const QString& text, QString* error) {
  const std::string utf8 = text.toStdString();
  if (!json::jsonNestingWithin(utf8)) {
    *error = QStringLiteral("JSON nested deeper than %1 levels").arg(json::kMaxJsonTextDepth);
    return std::nullopt;
  }
  Json frame = Json::parse(utf8, nullptr, false);
  if (frame.is_discarded()) {
    // The parser's own message quotes the text it read, and frames carry message content.
    *error = QStringLiteral("JSON parse error in a frame of %1 characters").arg(text.size());
    return std::nullopt;
  }
  if (!frame.is_object()) {
    *error = QStringLiteral("the frame is a JSON ") + json::typeName(frame) +
             QStringLiteral(", not an object");
    return std::nullopt;
  }
  return frame;
}

// The frame's command as the lag line names it.
QString commandForLog(const Json& command) {
  return command.is_null() ? QStringLiteral("null") : json::textForm(command);
}

// There is no stack to print: the line names where the frame failed instead.
void logParseError(const QString& error, const QString& command) {
  QString where = QStringLiteral("    at ImService.processFrame");
  if (!command.isEmpty()) where += QStringLiteral(" cmd=") + command;
  core::writeLog(QStringLiteral("❌ Parse error: ") + error + QLatin1Char('\n') + where);
}

// The call events the call controller takes; every other "call:" command is ignored.
constexpr const char* kCallEvents[] = {
    "call:invite_ack",   "call:ring",         "call:peer_answered",
    "call:ai_delegated", "call:listen_ack",   "call:voice_status_end",
    "call:state",        "call:timeout",      "call:busy",
    "call:queued",       "call:queue_update", "call:queue_expired",
};

} // namespace

bool isStreamLaneCommand(const QString& command) {
  return command == QLatin1String("stream_chunk") || command == QLatin1String("stream_finish") ||
         command == QLatin1String("stream_error");
}

void ImInboundRouter::onSocketData(qint64 generation, const QString& text) {
  if (generation != state_.connection.connectionGeneration) return;
  onInboundFrame(text);
}

void ImInboundRouter::onInboundFrame(const QString& text) {
  if (text.size() > kMaxInboundFrameChars) {
    core::writeLog(QStringLiteral("⚠️ Frame refused: %1 characters, more than %2")
                       .arg(text.size())
                       .arg(kMaxInboundFrameChars));
    return;
  }
  const Json frame = decodeFrame(text);
  const bool isMap = frame.is_object();
  const QString command = isMap ? json::textForm(json::field(frame, "cmd")) : QString();
  if (command == QLatin1String("pong")) {
    im_.recordPongTime();
    return;
  }
  if (isMap && command.startsWith(QLatin1String("call:")) && forwardCallEvent(command, frame))
    return;
  if (isMap && isPendingReplyCommand(command)) {
    im_.completePendingRequest(command, frame);
    return;
  }
  if (isMap && command == QLatin1String("push_msg")) {
    // Acknowledged on receipt, before it waits on the lane; its handler acknowledges it again
    // once it is stored.
    const Json& payload = json::field(frame, "payload");
    if (payload.is_object()) {
      const QString msgId = json::textForm(json::field(payload, "msg_id"));
      if (!msgId.isEmpty()) im_.sendPushAck(msgId);
    }
  }
  enqueueInboundFrame(text, command);
}

bool ImInboundRouter::forwardCallEvent(const QString& command, const Json& frame) {
  static const Json none = Json::object();
  const Json& field = json::field(frame, "payload");
  const Json& payload = field.is_object() ? field : none;
  if (command == QLatin1String("call:voice_delegate_ack")) {
    im_.applyVoiceDelegateAck(payload);
    return true;
  }
  for (const char* event : kCallEvents) {
    if (command != QLatin1String(event)) continue;
    im_.notifyCallEvent(command, payload);
    return true;
  }
  return false;
}

void ImInboundRouter::enqueueInboundFrame(const QString& text, const QString& command) {
  if (closing_) return;
  const qint64 arrivalMs = state_.monotonicMs();
  core::Task<void>& lane = isStreamLaneCommand(command) ? streamLane_ : mainLane_;
  lane = processAfter(lane, text, arrivalMs);
}

core::Task<void> ImInboundRouter::processAfter(core::Task<void> previous, QString text,
                                               qint64 arrivalMs) {
  co_await core::bindTo(this);
  co_await previous;
  // Finished frames must not stay chained behind the lane's tail.
  previous = core::Task<void>();
  if (closing_) co_return;
  auto frame = processFrame(std::move(text), arrivalMs);
  co_await frame;
}

core::Task<void> ImInboundRouter::processFrame(QString text, qint64 arrivalMs) {
  co_await core::bindTo(this);
  if (closing_) co_return;
  QString error;
  const std::optional<Json> frame = decodeForDispatch(text, &error);
  if (!frame) {
    logParseError(error, QString());
    co_return;
  }
  const Json& command = json::field(*frame, "cmd");
  const qint64 lag = millisSince(arrivalMs, state_.monotonicMs());
  if (lag >= kDownstreamLagLogMs)
    core::writeLog(QStringLiteral("⚠️ downstream lag cmd=") + commandForLog(command) +
                   QStringLiteral(" queue=") + QString::number(lag) + QStringLiteral("ms"));
  // A command that is no text matches no entry; neither does one without an entry.
  if (!command.is_string()) co_return;
  const QString name = QString::fromStdString(command.get<std::string>());
  // A copy: a handler may add commands while it runs.
  const ImCommandHandler* found = im_.commands().find(name);
  if (!found) co_return;
  const ImCommandHandler handler = *found;
  const Json& payload = json::field(*frame, "payload");
  ImInboundFrame inbound{*frame, payload.is_null() ? Json::object() : payload, arrivalMs};
  core::Task<void> handled;
  bool threw = false;
  try {
    handled = handler(std::move(inbound));
  } catch (const Json::parse_error&) {
    // A handler reading JSON text within the frame: the parser's message would quote it.
    threw = true;
    error = QStringLiteral("JSON parse error in a frame of %1 characters").arg(text.size());
  } catch (const std::exception& e) {
    threw = true;
    error = QString::fromUtf8(e.what());
  }
  if (threw) {
    logParseError(error, name);
    co_return;
  }
  co_await handled;
  if (handled.hasFailed()) logParseError(QStringLiteral("the handler failed"), name);
}

void ImInboundRouter::onRuntimeStateReset() {
  resetLanes();
  state_.delegateStates = ImDelegateStates();
}

void ImInboundRouter::resetLanes() {
  mainLane_ = core::Task<void>();
  streamLane_ = core::Task<void>();
}

} // namespace yorb::im
