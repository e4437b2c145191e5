/*
 * Answers small questions about message frames with functions that keep no state.
 * payloadIsSuppressedAgentNotice takes the fields out of a map and passes them down to the sender
 * and text tests, and sessionTypeFromCode puts a fallback behind sessionTypeOf.
 * withoutMalformedOptionalFields works on its own by-value copy, so a caller that does not move
 * its map in keeps it unchanged.
 */
#include "im/messages/PushedMessageRules.h"

#include "core/text/TextTrim.h"
#include "im/sessions/SessionFields.h"

namespace yorb::im {

using json::Json;

bool isElevatedUnavailableError(const QString& text) {
  const QString lowered = text::trimmed(text).toLower();
  if (lowered.isEmpty()) return false;
  return lowered.contains(u"elevated is not available right now") &&
         (lowered.contains(u"tools.elevated") || lowered.contains(u"fix-it keys"));
}

bool isSuppressedAgentNotice(const QString& content, qint64 senderType) {
  return senderType == 2 && isElevatedUnavailableError(content);
}

bool payloadIsSuppressedAgentNotice(const Json& message) {
  const QString content = json::textForm(json::field(message, "content"));
  if (content.isEmpty()) return false;
  return isSuppressedAgentNotice(content, json::toIntOrZero(json::field(message, "sender_type")));
}

// The integer reading is tried first, then the trimmed text in lower case, so 2, "2" and " Group "
// all give "group". A number such as 3 matches neither step and gives nullopt.
std::optional<QString> sessionTypeOf(const Json& raw) {
  const qint64 code = json::toIntOrZero(raw);
  if (code == 2) return QStringLiteral("group");
  if (code == 1) return QStringLiteral("private");
  const QString t = text::trimmed(json::textForm(raw)).toLower();
  if (t == u"group" || t == u"2") return QStringLiteral("group");
  if (t == u"private" || t == u"1") return QStringLiteral("private");
  return std::nullopt;
}

QString sessionTypeFromCode(const Json& raw, const QString& fallback) {
  return sessionTypeOf(raw).value_or(normalizeSessionType(fallback));
}

bool isDelegateOrigin(const Json& extra) {
  const Json& origin = json::field(extra, "delegate_origin");
  return origin.is_boolean() && origin.get<bool>();
}

QString senderKindName(qint64 senderType) {
  return senderType == 2 ? QStringLiteral("agent") : QStringLiteral("human");
}

Json withoutMalformedOptionalFields(Json message) {
  if (!message.is_object()) return message;
  // A missing or null field is left alone; only a present value that does not parse as an integer
  // is removed, for example a `msg_type` of "abc".
  for (const char* key : {"sender_type", "msg_type", "inbox_seq"}) {
    const auto it = message.find(key);
    if (it != message.end() && !it->is_null() && !json::tryParseIntValue(*it)) message.erase(it);
  }
  if (const auto extra = message.find("extra"); extra != message.end() && !extra->is_object()) {
    Json decoded = json::coercePayloadMap(*extra);
    // An `extra` that decodes to an empty map is removed rather than stored empty. One that is
    // already an object, even an empty one, does not reach this branch.
    if (decoded.empty() || extra->is_null())
      message.erase(extra);
    else
      *extra = std::move(decoded);
  }
  return message;
}

bool mayRaiseApprovalBanner(const QString& content) {
  return content.contains(u"yorb://card/exec_approval");
}

} // namespace yorb::im
