// The reading of the binding replies, apart from their requests so that it builds without the chat
// service.
#include "agentrun/AgentSessionBinding.h"

#include "core/text/TextTrim.h"

#include <cmath>
#include <limits>

namespace yorb::agentrun {

namespace {

using json::field;
using json::Json;

QString text(const Json& map, const char* key) {
  const QString t = json::trimmedOrEmpty(field(map, key));
  return t == u"null" ? QString() : t;
}

// An integer as is, another number truncated, numeric text parsed and truncated; else 0.
qint64 timeStamp(const Json& map, const char* key) {
  const Json& v = field(map, key);
  if (v.is_number_integer()) return json::toIntOrZero(v);
  double d = 0;
  if (v.is_number()) {
    d = v.get<double>();
  } else if (v.is_string()) {
    bool ok = false;
    d = text::trimmed(QString::fromStdString(v.get<std::string>())).toDouble(&ok);
    if (!ok) return 0;
  } else {
    return 0;
  }
  if (!std::isfinite(d)) return 0;
  constexpr double kLimit = double(std::numeric_limits<qint64>::max());
  if (d >= kLimit || d <= -kLimit) return 0;
  return qint64(std::trunc(d));
}

} // namespace

AgentSessionBinding AgentSessionBinding::fromJson(const Json& map) {
  AgentSessionBinding b;
  b.yorbSessionId = text(map, "yorbSessionId");
  b.agentSessionId = text(map, "agentSessionId");
  b.cwd = text(map, "cwd");
  const QString worker = text(map, "workerStatus");
  if (!worker.isEmpty()) b.workerStatus = worker;
  b.createdAt = timeStamp(map, "createdAt");
  b.updatedAt = timeStamp(map, "updatedAt");
  const Json& archived = field(map, "archived");
  b.archived = archived.is_boolean() && archived.get<bool>();
  const QString title = text(map, "title");
  if (!title.isEmpty()) b.title = title;
  return b;
}

AgentSessionBindResult AgentSessionBindResult::fromJson(const Json& map) {
  return {json::trimmedOrEmpty(field(map, "session_id"))};
}

} // namespace yorb::agentrun
