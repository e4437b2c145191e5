#include "cards/AgentQuestionReply.h"

#include "cards/CardJsonReaders.h"
#include "cards/ChatMessageCardLink.h"
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"

namespace yorb::cards {

namespace {

// The generic URI split of RFC 3986 (appendix B), with a scheme and an authority required.
const text::EcmaRegex& uriPattern() {
  static const text::EcmaRegex pattern(
      u"^([A-Za-z][A-Za-z0-9+.\\-]*):\\/\\/([^\\/?#]*)([^?#]*)(?:\\?([^#]*))?(?:#.*)?$");
  return pattern;
}

// The host of an authority: without user information and port, lower case.
QString hostOf(QStringView authority) {
  if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
    authority = authority.sliced(at + 1);
  if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0 && !authority.endsWith(u']'))
    authority = authority.first(colon);
  return authority.toString().toLower();
}

bool isReplyPath(QStringView path) {
  int segments = 0;
  bool matches = false;
  for (QStringView segment : path.split(u'/', Qt::SkipEmptyParts)) {
    ++segments;
    matches = QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toUtf8())) ==
              u"agent_question_reply";
  }
  return segments == 1 && matches;
}

} // namespace

std::optional<AgentQuestionReply> AgentQuestionReply::parse(QStringView messageText) {
  const QStringView text = text::trimmedView(messageText);
  const auto m = uriPattern().match(text);
  if (!m.hasMatch()) return std::nullopt;
  if (m.capturedView(1).compare(u"yorb", Qt::CaseInsensitive) != 0) return std::nullopt;
  if (hostOf(m.capturedView(2)) != u"card" || !isReplyPath(m.capturedView(3))) return std::nullopt;

  const auto d = cardLinkQueryValue(parseCardLinkQuery(m.capturedView(4)), u"d");
  if (!d || text::isBlank(*d)) return std::nullopt;
  const auto object = parseCardJson(text::trimmed(*d));
  if (!object || !object->is_object()) return std::nullopt;

  AgentQuestionReply reply;
  reply.requestId = cardJsonText(cardJsonField(*object, "request_id"));
  if (reply.requestId.isEmpty()) return std::nullopt;

  const QString action = cardJsonText(cardJsonField(*object, "action"));
  if (action == u"accept" || action == u"cancel") {
    reply.action = action;
    return reply;
  }

  const CardJson* response = cardJsonField(*object, "response");
  if (!response || !response->is_object()) return std::nullopt;
  const QString type = cardJsonText(cardJsonField(*response, "type"));
  if (type == u"single") {
    reply.value = cardJsonText(cardJsonField(*response, "value"));
    if (reply.value.isEmpty()) return std::nullopt;
    return reply;
  }
  if (type != u"map") return std::nullopt;
  const CardJson* entries = cardJsonField(*response, "entries");
  if (!entries || !entries->is_array()) return std::nullopt;
  for (const auto& entry : *entries) {
    if (!entry.is_object()) continue;
    const QString key = cardJsonText(cardJsonField(entry, "key"));
    const QString value = cardJsonText(cardJsonField(entry, "value"));
    if (!key.isEmpty() && !value.isEmpty()) reply.entries.insert(key, value);
  }
  if (reply.entries.isEmpty()) return std::nullopt;
  return reply;
}

} // namespace yorb::cards
