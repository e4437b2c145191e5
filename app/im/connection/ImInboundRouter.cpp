#include "im/connection/ImInboundRouter.h"

#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImCommandTable.h"
#include "im/connection/ImReplyMatcher.h"

namespace yorb::im {

namespace {

using json::Json;

// The decoded frame, or a discarded value for text that is not a JSON object.
Json decodeFrame(const QString& text) {
  const std::string utf8 = text.toStdString();
  if (!json::jsonNestingWithin(utf8)) return Json(Json::value_t::discarded);
  Json frame = Json::parse(utf8, nullptr, false);
  if (!frame.is_object()) return Json(Json::value_t::discarded);
  return frame;
}

} // namespace

void ImInboundRouter::onSocketData(qint64 generation, const QString& text) {
  if (generation != state_.connection.connectionGeneration) return;
  onInboundFrame(text);
}

void ImInboundRouter::onInboundFrame(const QString& text) {
  const Json frame = decodeFrame(text);
  const QString command = frame.is_object() ? json::textForm(json::field(frame, "cmd")) : QString();
  if (command == QLatin1String("pong")) {
    im_.recordPongTime();
    return;
  }
  if (frame.is_object() && isPendingReplyCommand(command)) {
    im_.completePendingRequest(command, frame);
    return;
  }
  enqueueInboundFrame(text, command);
}

void ImInboundRouter::enqueueInboundFrame(const QString& text, const QString&) {
  mainLane_ = processAfter(mainLane_, text, state_.nowMs());
}

core::Task<void> ImInboundRouter::processAfter(core::Task<void> previous, QString text,
                                               qint64 arrivalMs) {
  co_await core::bindTo(this);
  co_await previous;
  // Finished frames must not stay chained behind the lane's tail.
  previous = core::Task<void>();
  auto frame = processFrame(std::move(text), arrivalMs);
  co_await frame;
}

core::Task<void> ImInboundRouter::processFrame(QString text, qint64 arrivalMs) {
  co_await core::bindTo(this);
  const Json frame = decodeFrame(text);
  const Json& command = json::field(frame, "cmd");
  if (!command.is_string()) co_return;
  // A copy: a handler may add commands while it runs.
  const ImCommandHandler* found =
      im_.commands().find(QString::fromStdString(command.get<std::string>()));
  if (!found) co_return;
  const ImCommandHandler handler = *found;
  const Json& payload = json::field(frame, "payload");
  ImInboundFrame inbound{frame, payload.is_null() ? Json::object() : payload, arrivalMs};
  auto handled = handler(std::move(inbound));
  co_await handled;
}

} // namespace yorb::im
