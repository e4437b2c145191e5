// The agent's working sessions as a binding list reply carries them, and a bind reply. A binding
// reads the same twice; its texts are trimmed and never "null", its worker status never empty and
// its title absent or not blank; written back with its keys it reads back the same.
#include "FuzzSupport.h"

#include "agentrun/AgentSessionBinding.h"
#include "core/text/TextTrim.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace yorb::fuzz {

namespace {

using Json = nlohmann::json;
using agentrun::AgentSessionBinding;
using agentrun::AgentSessionBindResult;

bool isTrimmedText(const QString& t) {
  return t == text::trimmed(t) && t != u"null";
}

Json written(const AgentSessionBinding& b) {
  Json map{{"yorbSessionId", b.yorbSessionId.toStdString()},
           {"agentSessionId", b.agentSessionId.toStdString()},
           {"cwd", b.cwd.toStdString()},
           {"workerStatus", b.workerStatus.toStdString()},
           {"createdAt", b.createdAt},
           {"updatedAt", b.updatedAt},
           {"archived", b.archived}};
  if (b.title) map["title"] = b.title->toStdString();
  return map;
}

void checkBinding(const Json& map) {
  const AgentSessionBinding b = AgentSessionBinding::fromJson(map);
  YORB_FUZZ_CHECK(AgentSessionBinding::fromJson(map) == b, "a binding reads the same twice");
  YORB_FUZZ_CHECK(isTrimmedText(b.yorbSessionId) && isTrimmedText(b.agentSessionId) &&
                      isTrimmedText(b.cwd) && isTrimmedText(b.workerStatus),
                  "a binding's texts are trimmed and never null", b.agentSessionId);
  YORB_FUZZ_CHECK(!b.workerStatus.isEmpty(), "a binding has a worker status");
  YORB_FUZZ_CHECK(!b.title || (!b.title->isEmpty() && isTrimmedText(*b.title)),
                  "a binding's title is absent or a trimmed text", b.title.value_or(QString()));
  const Json again = written(b);
  YORB_FUZZ_CHECK(
      AgentSessionBinding::fromJson(again) == b, "a written binding reads back the same",
      QString::fromStdString(again.dump(-1, ' ', false, Json::error_handler_t::replace)));
  const AgentSessionBindResult result = AgentSessionBindResult::fromJson(map);
  YORB_FUZZ_CHECK(result.sessionId == text::trimmed(result.sessionId),
                  "a bound chat's id is trimmed", result.sessionId);
}

} // namespace

void agentSessionBindings(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(bytes, nullptr, false);
  if (value.is_discarded()) return;
  if (value.is_array()) {
    for (const Json& entry : value)
      checkBinding(entry);
  } else {
    checkBinding(value);
  }
}

} // namespace yorb::fuzz
