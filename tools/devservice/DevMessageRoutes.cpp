// The message history: pages of a session's messages, newest first, before a message id (ids
// compared as numbers). A session's messages come from the "messages" list of its seed entries
// (oldest first, each kept as written, so a seed can hold odd shapes: texts for times, revoked
// messages, missing ids), from the control route that adds more and from every push (DevHistory).
#include "DevContext.h"

#include <algorithm>
#include <vector>

namespace yorb::devservice {

namespace {

constexpr qint64 kDefaultLimit = 20;
constexpr qint64 kMaxLimit = 100;

qint64 limitOf(const HttpCall& call) {
  bool ok = false;
  const qint64 n = call.query.queryItemValue(QStringLiteral("limit")).trimmed().toLongLong(&ok);
  if (!ok || n < 1) return kDefaultLimit;
  return std::min(n, kMaxLimit);
}

// Message ids are decimal numbers of any length: compared by length, then digit by digit.
bool idBefore(const QString& id, const QString& bound) {
  if (id.isEmpty() || !std::all_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); }))
    return false;
  if (id.size() != bound.size()) return id.size() < bound.size();
  return id < bound;
}

// The messages a page may hold: all for "0", else those with an id below the before-id.
std::vector<const Json*> candidates(const std::vector<Json>& messages, const QString& before) {
  std::vector<const Json*> out;
  const bool newest = before.isEmpty() || before == u"0";
  for (const Json& m : messages)
    if (newest || idBefore(jsonText(m, "msg_id").trimmed(), before)) out.push_back(&m);
  return out;
}

} // namespace

void registerMessageRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  const std::shared_ptr<DevHistory> book = context.history;
  book->seed(context.state);

  routes.add("GET", QStringLiteral("/v1/messages/history"), [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const QString id =
        call.query.queryItemValue(QStringLiteral("session_id"), QUrl::FullyDecoded).trimmed();
    if (id.isEmpty())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("session_id is required"));
    // Not a session of the user: 404 without a code, as the detail read answers.
    if (!context.state.membersOfSession(id).contains(account->id))
      return HttpReply::json(404, Json{{"msg", "session not found"}, {"data", nullptr}});
    const std::vector<Json>& messages = book->messagesOf(id);
    const QString before =
        call.query.queryItemValue(QStringLiteral("before_id"), QUrl::FullyDecoded).trimmed();
    const std::vector<const Json*> older = candidates(messages, before);
    const qsizetype end = qsizetype(older.size());
    const qsizetype start = std::max<qsizetype>(0, end - limitOf(call));
    Json page = Json::array();
    for (qsizetype i = end - 1; i >= start; --i)
      page.push_back(*older[std::size_t(i)]);
    return HttpReply::ok(Json{{"messages", std::move(page)}, {"has_more", start > 0}});
  });

  // Adds messages to a session (after the seeded ones): {session_id, messages: [...]}.
  routes.add("POST", QStringLiteral("/_control/messages/add"), [book](const HttpCall& call) {
    const QString id = jsonText(call.json, "session_id").trimmed();
    const auto it = call.hasJsonObject() ? call.json.find("messages") : call.json.end();
    if (id.isEmpty() || it == call.json.end() || !it->is_array())
      return HttpReply::fail(400, codes::kInvalidInput,
                             QStringLiteral("session_id and messages are required"));
    for (const Json& m : *it)
      book->append(id, m);
    return HttpReply::ok(Json{{"count", qint64(book->messagesOf(id).size())}});
  });
}

} // namespace yorb::devservice
