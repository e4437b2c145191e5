/*
 * Builds outbound call frames as JSON and reads inbound payloads field by field. The reader keeps
 * its own copy of the payload, so it does not depend on the caller's object.
 */
#include "calls/CallFrames.h"

namespace yorb::calls {

json::Json callFrame(const char* cmd, const CallFramePayload& payload) {
  json::Json body = json::Json::object();
  for (const auto& [key, value] : payload)
    body[key] = value.toStdString();
  return json::Json{{"cmd", cmd}, {"payload", std::move(body)}};
}

void sendCallFrame(const CallFrameSender& send, const char* cmd, const CallFramePayload& payload) {
  if (send) send(callFrame(cmd, payload));
}

CallPayloadReader::CallPayloadReader(const json::Json& payload)
    : payload_(payload.is_object() ? payload : json::Json::object()) {}

QString CallPayloadReader::text(const char* key, const QString& fallback) const {
  const json::Json& v = value(key);
  if (v.is_null()) return fallback;
  return json::textForm(v);
}

std::optional<qint64> CallPayloadReader::number(const char* key) {
  const json::Json& v = value(key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_number()) {
    // The flag stays false for the rest of the reader's life. Callers must check valid() after
    // their number reads, because the empty result alone looks the same as a missing field.
    valid_ = false;
    return std::nullopt;
  }
  return json::parseIntOr(v, 0);
}

std::optional<IceServers> CallPayloadReader::iceServers() const {
  const json::Json& v = value("ice_servers");
  if (!v.is_array() || v.empty()) return std::nullopt;
  IceServers kept;
  for (const json::Json& entry : v)
    if (entry.is_object()) kept.append(entry);
  return kept;
}

} // namespace yorb::calls
