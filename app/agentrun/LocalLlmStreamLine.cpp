// The reading of one line of the local model's event stream, apart from the service's requests so
// that it builds on its own.
#include "agentrun/LocalLlmService.h"

namespace yorb::agentrun {

namespace {

using json::Json;

} // namespace

std::optional<QString> LocalLlmService::parseSseLine(QStringView line) {
  const QStringView trimmed = line.trimmed();
  if (!trimmed.startsWith(u"data: ")) return std::nullopt;
  const QStringView payload = trimmed.mid(6);
  if (payload == u"[DONE]") return std::nullopt;
  const std::string text = payload.toString().toStdString();
  if (!json::jsonNestingWithin(text)) return std::nullopt;
  const Json event = Json::parse(text, nullptr, false);
  if (!event.is_object()) return std::nullopt;
  const Json& choices = json::field(event, "choices");
  if (!choices.is_array() || choices.empty() || !choices.front().is_object()) return std::nullopt;
  const Json& delta = json::field(choices.front(), "delta");
  if (!delta.is_object()) return std::nullopt;
  const Json& content = json::field(delta, "content");
  if (content.is_null()) return std::nullopt;
  QString out = json::textForm(content);
  if (out.isEmpty()) return std::nullopt;
  return out;
}

} // namespace yorb::agentrun
