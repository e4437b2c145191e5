#pragma once

// Socket frames as the service writes and reads them.

#include <nlohmann/json.hpp>

namespace yorb::devservice {

// A reply to `request`: its command, its payload and, when the request had one, its seq.
inline nlohmann::json replyFrame(const char* cmd, const nlohmann::json& request,
                                 nlohmann::json payload) {
  nlohmann::json frame{{"cmd", cmd}, {"payload", std::move(payload)}};
  if (request.contains("seq")) frame["seq"] = request["seq"];
  return frame;
}

// A frame's payload, or an empty object when it has none or it is not an object.
inline const nlohmann::json& framePayload(const nlohmann::json& frame) {
  static const nlohmann::json empty = nlohmann::json::object();
  const auto it = frame.find("payload");
  return it != frame.end() && it->is_object() ? *it : empty;
}

} // namespace yorb::devservice
