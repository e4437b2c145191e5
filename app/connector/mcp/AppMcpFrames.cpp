#include "connector/mcp/AppMcpFrames.h"

#include "core/log/Log.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImFrameSender.h"

namespace yorb::connector {

namespace {

using json::Json;

const QString kMcpFrame = QStringLiteral("mcp_frame");

void logDropped(const QString& reason) {
  core::writeLog(QStringLiteral("[AppMcpServer] frame dropped: ") + reason);
}

} // namespace

std::optional<Json> AppMcpFrames::handle(const Json& payload) {
  const Json& sessionId = json::field(payload, "mcp_session_id");
  if (!sessionId.is_null() && !sessionId.is_string()) {
    logDropped(QStringLiteral("mcp_session_id must be text, got ") + json::typeName(sessionId));
    return std::nullopt;
  }
  const Json& frame = json::field(payload, "frame");
  // A batch (an array) is not answered, nor is a frame without a session to answer to.
  if (!sessionId.is_string() || sessionId.get_ref<const std::string&>().empty() ||
      !frame.is_object())
    return std::nullopt;
  const core::Outcome<std::optional<Json>> reply = server_.handleRequest(frame);
  if (!reply.ok()) {
    logDropped(reply.error().message);
    return std::nullopt;
  }
  if (!reply.value()) return std::nullopt;
  Json out = im::makeFrame(kMcpFrame, state_.nowMs(),
                           Json{{"mcp_session_id", sessionId}, {"frame", *reply.value()}});
  im_.send(out, /*requireAuth=*/true);
  return out;
}

void setAppMcpNavigation(im::ImService& im, AppMcpNavigation navigation) {
  if (auto* frames = im.part<AppMcpFrames>()) frames->server().setNavigation(std::move(navigation));
}

} // namespace yorb::connector

namespace yorb::im {

core::Task<void> ImService::handleMcpFrame(json::Json payload) {
  // Nothing of a frame the service sent may throw out of the lane: a value of an unexpected shape
  // that slipped past the checks only drops this frame.
  try {
    if (auto* frames = part<connector::AppMcpFrames>()) frames->handle(payload);
  } catch (const std::exception& e) {
    core::writeLog(QStringLiteral("[AppMcpServer] frame dropped: ") + QString::fromUtf8(e.what()));
  }
  return core::Task<void>();
}

} // namespace yorb::im
