/*
 * Unpacks the replies that carry a QR code in two steps: a parse function checks the envelope and
 * returns its `data` object, then the matching `fromJson` reads the texts from it.
 */
#include "conversations/QrOwnCodes.h"

#include "conversations/QrResolveResults.h"

namespace yorb::conversations {

GroupQrCode GroupQrCode::fromJson(const json::Json& data) {
  return {json::trimmedOrEmpty(json::field(data, "code")),
          json::trimmedOrEmpty(json::field(data, "share_url"))};
}

MyQrCode MyQrCode::fromJson(const json::Json& data) {
  return {json::trimmedOrEmpty(json::field(data, "share_url"))};
}

std::optional<json::Json> parseGroupQrResponse(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  // The fallback 50001 isn't 0, so a reply without a readable `code` is refused.
  if (json::parseIntOr(json::field(body, "code"), kQrNoCode) != 0) return std::nullopt;
  const json::Json& data = json::field(body, "data");
  if (!data.is_object()) return std::nullopt;
  return data;
}

std::optional<json::Json> parseMyQrResponse(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  const json::Json& code = json::field(body, "code");
  // The type test must come first, since `get<double>` throws on a text.
  if (!code.is_number() || code.get<double>() != 0) return std::nullopt;
  const json::Json& data = json::field(body, "data");
  if (!data.is_object()) return std::nullopt;
  return data;
}

} // namespace yorb::conversations
