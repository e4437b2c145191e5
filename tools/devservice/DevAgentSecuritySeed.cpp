// The seeded connection history, IP rules and scope offers of agent-API agents.
#include "DevAgentBook.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace yorb::devservice {

namespace {

// An empty location stands for an address without a known place. Such an entry does not count as a
// change of place.
struct HistoryPlace {
  const char* ip;
  const char* location;
};

// Where the older connections came from, in turn.
constexpr HistoryPlace kHistoryPlaces[] = {
    {"198.51.100.7", "Berlin, Germany"},  {"198.51.100.7", "Berlin, Germany"},
    {"198.51.100.23", "Berlin, Germany"}, {"203.0.113.41", "Lisbon, Portugal"},
    {"198.51.100.7", "Berlin, Germany"},  {"192.0.2.88", ""},
};

// Gives UTC text with milliseconds, such as "2026-12-20T11:00:00.000Z".
QString isoUtc(const QDateTime& time) {
  return time.toUTC().toString(Qt::ISODateWithMs);
}

// The `index`th older connection: seven hours apart, each ended 45 minutes after it began.
Json historyEntry(int index, const QDateTime& end, const QString& clientType,
                  const QString& previousLocation) {
  // The table is used in rounds: entry 6 has the place of entry 0 again.
  const HistoryPlace& place = kHistoryPlaces[index % std::size(kHistoryPlaces)];
  // Counts back from the end time. With an end of 18:00, index 0 connects at 11:00 and leaves at
  // 11:45, and index 1 connects at 04:00.
  const QDateTime connected = end.addSecs(-qint64(index + 1) * 7 * 3600);
  const QString location = QString::fromLatin1(place.location);
  return Json{{"id", toStd(QStringLiteral("log_h%1").arg(index + 1))},
              {"client_type", toStd(clientType)},
              {"client_ip", place.ip},
              {"ip_location", toStd(location)},
              {"geo_changed",
               !previousLocation.isEmpty() && !location.isEmpty() && previousLocation != location},
              {"is_primary", index == 0},
              {"allowlist_miss", false},
              {"disconnect_reason", "client_closed"},
              {"connected_at", toStd(isoUtc(connected))},
              {"disconnected_at", toStd(isoUtc(connected.addSecs(45 * 60)))}};
}

} // namespace

// Moves the security fields out of a seeded agent and into the book under its id, so the agent is
// not served with them.
void takeAgentSecuritySeed(DevAgentBook& book, const QString& agentId, Json& agent) {
  if (!agent.is_object()) return;
  // Removes the field and returns it, or null when it is absent. A field of the wrong type is
  // removed as well and then ignored by the checks below.
  const auto take = [&agent](const char* key) {
    Json value;
    if (const auto it = agent.find(key); it != agent.end()) {
      value = *it;
      agent.erase(it);
    }
    return value;
  };
  const Json rules = take("ip_rules");
  const Json logs = take("connection_logs");
  const Json history = take("connection_log_history");
  const Json offered = take("available_scopes");
  const Json granted = take("scopes");
  if (rules.is_array())
    for (Json rule : rules) {
      if (!rule.is_object()) continue;
      if (!rule.contains("id")) rule["id"] = toStd(book.mintId("rule"));
      if (!rule.contains("remark")) rule["remark"] = "";
      book.ipRules[agentId].push_back(std::move(rule));
    }
  // The reference stays good to the end because nothing below adds another agent's logs.
  std::vector<Json>& kept = book.connectionLogs[agentId];
  if (logs.is_array())
    for (const Json& log : logs)
      if (log.is_object()) kept.push_back(log);
  if (history.is_number_integer()) {
    // The wanted number is the total, written logs included: 2 logs and a history of 5 add 3
    // entries.
    const int wanted = std::clamp(history.get<int>(), 0, 500);
    // A fixed end gives the same dates on every run.
    const QDateTime end(QDate(2026, 12, 20), QTime(18, 0), QTimeZone::utc());
    const QString client = jsonText(agent, "agent_client_type").isEmpty()
                               ? QStringLiteral("agent-sdk")
                               : jsonText(agent, "agent_client_type");
    QString previous = kept.empty() ? QString() : jsonText(kept.back(), "ip_location");
    for (int i = 0; int(kept.size()) < wanted; ++i) {
      // Each entry is compared with the one before it in the list: Lisbon after Berlin is a
      // change, while an empty location is none, nor is the entry that follows it.
      kept.push_back(historyEntry(i, end, client, previous));
      previous = jsonText(kept.back(), "ip_location");
    }
  }
  if (offered.is_array()) book.offeredScopes.insert(agentId, offered);
  // Scopes are trimmed; blanks and repeats are dropped.
  if (granted.is_array())
    for (const Json& scope : granted)
      if (const QString id = jsonText(scope).trimmed(); !id.isEmpty())
        if (!book.scopes[agentId].contains(id)) book.scopes[agentId] << id;
}

Json connectionLogPage(const DevAgentBook& book, const QString& agentId, int page, int pageSize) {
  const std::vector<Json> all = book.connectionLogs.value(agentId);
  // Out-of-range values are corrected, not refused, and the answer shows the corrected ones.
  page = std::max(page, 1);
  pageSize = std::clamp(pageSize, 1, 100);
  Json items = Json::array();
  // Computed in 64 bits, as a huge page number times the size would overflow an int. Page 2 of 20
  // starts at index 20; a page past the end has no items but the right total.
  const qint64 first = qint64(page - 1) * pageSize;
  for (qint64 i = first; i < qint64(all.size()) && i < first + pageSize; ++i)
    items.push_back(all[std::size_t(i)]);
  return Json{
      {"items", std::move(items)}, {"total", all.size()}, {"page", page}, {"page_size", pageSize}};
}

} // namespace yorb::devservice
