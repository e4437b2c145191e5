#pragma once

// The chat socket's side of the in-app MCP server: a part of ImService that answers every
// `mcp_frame` of the dispatcher's non-stream lane ({mcp_session_id, frame}) with a frame of the
// same command, echoing the session id. Replies go out on the authenticated socket only; one that
// cannot be sent is lost, and the service is not told. ImService::handleMcpFrame forwards here.

#include "connector/mcp/AppMcpServer.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <optional>

namespace yorb::connector {

class AppMcpFrames : public im::ImPart {
public:
  using ImPart::ImPart;

  AppMcpServer& server() { return server_; }

  // Handles one payload: none when it was dropped (malformed, or a notification), else the
  // reply frame, whether or not the socket took it.
  std::optional<json::Json> handle(const json::Json& payload);

private:
  AppMcpServer server_;
};

// The navigation of the server the chat service runs; the start-up wiring sets it.
void setAppMcpNavigation(im::ImService& im, AppMcpNavigation navigation);

} // namespace yorb::connector
