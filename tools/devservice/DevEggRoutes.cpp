// The eggs marketplace: a fixed market of published eggs searched page by page, and installs that
// start a chat of the user with the agent that carries the install out. An egg may ask for an
// executor to be chosen ("executor_rounds" times per idempotency key) before it starts.
#include "DevAgentBook.h"
#include "DevContext.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <memory>

namespace yorb::devservice {

namespace {

const QString kApi = QStringLiteral("/v1/eggs");
// The upper bound for page_size. A larger value is answered with 400, not cut down to the limit.
constexpr int kMaxPageSize = 100;

// One market serves all users and both routes. The eggs stay as fillMarket left them, while the
// install route changes the counters and the stored replies.
struct DevEggMarket {
  std::vector<Json> eggs;       // hot order: most installed first
  QHash<QString, int> rounds;   // egg id -> "choose_executor" replies before it starts
  QHash<QString, int> asked;    // idempotency key -> requests seen
  QHash<QString, Json> started; // idempotency key -> final reply
  qint64 nextSession = 1;
};

// About seventy eggs: enough that the hot list (20 a page) and searches (30 a page) page in.
void fillMarket(DevEggMarket& market) {
  // A theme gives eight eggs their first word and look, one for each role.
  struct Theme {
    const char* word;
    const char* emoji;
    const char* color;
    const char* vibe;
  };
  const Theme themes[] = {
      {"Harbour", "🌊", "#0EA5E9", "calm"},      {"Forge", "🔥", "#DC2626", "bold"},
      {"Garden", "🌱", "#16A34A", "gentle"},     {"Comet", "☄️", "#7C3AED", "fast"},
      {"Library", "📚", "#92400E", "careful"},   {"Studio", "🎨", "#DB2777", "playful"},
      {"Compass", "🧭", "#0F766E", "steady"}, {"Lantern", "🏮", "#80EA580C", ""},
      {"Circuit", "🔌", "#2563EB", "precise"}};
  const char* roles[] = {"Reviewer",   "Planner",    "Writer", "Tester",
                         "Researcher", "Refactorer", "Tutor",  "Scout"};
  // Counts only go down, which gives the hot order without a sort. Each step takes off 97 to 156:
  // egg 1 has 9800, egg 2 has 9800 - 134 = 9666, egg 3 has 9666 - 111 = 9555. The last of the 72
  // still has 801, so no count drops below zero if the lists keep their size.
  qint64 installs = 9800;
  int n = 0;
  for (const Theme& theme : themes) {
    for (const char* role : roles) {
      ++n;
      // The number is padded to three digits, so the first id is "egg_001" and the last "egg_072".
      const QString id = QStringLiteral("egg_%1").arg(n, 3, 10, QLatin1Char('0'));
      const QString name =
          QStringLiteral("%1 %2").arg(QLatin1String(theme.word), QLatin1String(role));
      Json egg{{"id", toStd(id)},
               {"name", toStd(name)},
               {"description",
                toStd(QStringLiteral("A %1 %2 that keeps your work moving: it reads what you "
                                     "have, proposes the next steps and explains each change "
                                     "in plain words before it makes it.")
                          .arg(QLatin1String(theme.vibe[0] ? theme.vibe : "quiet"),
                               QString::fromLatin1(role).toLower()))},
               {"color", theme.color},
               {"emoji", theme.emoji},
               {"vibe", theme.vibe},
               {"version", 1 + n % 4},
               {"install_count", installs}};
      // Every third egg hatches a new agent; the others install as a skill of a coding agent.
      if (n % 3 == 0) {
        egg["can_create_agent"] = true;
        egg["existing_agent_client_types"] = Json::array({"openclaw"});
        // Multiples of six, such as egg_006, ask for an executor once even when the request
        // already names one. The other hatching eggs, such as egg_003, have no entry here and
        // count as zero rounds.
        if (n % 2 == 0) market.rounds.insert(id, 1);
      } else {
        egg["can_create_agent"] = false;
        // Of the eggs that install as a skill, odd numbers such as egg_001 take two client types
        // and even ones such as egg_002 only one.
        egg["existing_agent_client_types"] =
            n % 2 ? Json::array({"codex", "claude"}) : Json::array({"codex"});
      }
      market.eggs.push_back(std::move(egg));
      installs -= 97 + (n * 37) % 60;
    }
  }
}

// A hit in any one of the three texts is enough, and case does not matter. The keyword is looked
// for as one piece, so "harbour planner" finds a name, but "planner harbour" does not.
bool matches(const Json& egg, const QString& keyword) {
  for (const char* key : {"name", "description", "vibe"})
    if (jsonText(egg, key).contains(keyword, Qt::CaseInsensitive)) return true;
  return false;
}

// The pointer leads into market.eggs and stays valid because no egg is added or removed after
// fillMarket. Null means that the id is unknown.
const Json* findEgg(const DevEggMarket& market, const QString& id) {
  for (const Json& egg : market.eggs)
    if (jsonText(egg, "id") == id) return &egg;
  return nullptr;
}

// The user's main hatching agents, which the service offers as executors.
Json executorCandidates(const DevAgentBook& book, const QString& userId) {
  Json list = Json::array();
  for (const Json& agent : book.agents) {
    // Only main agents that belong to this user qualify. The list may come out empty, and the
    // install route still answers "choose_executor" with it.
    if (jsonText(agent, "owner_id") != userId || !agent.value("is_main", false)) continue;
    const QString type = jsonText(agent, "agent_client_type").trimmed().toLower();
    if (type == u"openclaw" || type == u"hermes")
      list.push_back(Json{{"agent_id", agent.value("id", "")}});
  }
  return list;
}

} // namespace

void registerEggRoutes(DevContext& context, const std::shared_ptr<DevAgentBook>& book) {
  DevRouteTable& routes = context.http.routes();
  auto market = std::make_shared<DevEggMarket>();
  // The market is filled before any route can hand out pointers into it.
  fillMarket(*market);

  routes.add("GET", kApi + "/search", [&context, market](const HttpCall& call) {
    HttpReply rejection;
    if (!context.authorize(call, &rejection)) return rejection;
    bool okPage = true, okSize = true;
    const int page = call.query.queryItemValue(QStringLiteral("page")).toInt(&okPage);
    const int size = call.query.queryItemValue(QStringLiteral("page_size")).toInt(&okSize);
    // A missing or non-numeric value fails toInt and lands here too, so both parameters are
    // required.
    if (!okPage || !okSize || page < 1 || size < 1 || size > kMaxPageSize)
      return HttpReply::fail(400, codes::kInvalidInput,
                             QStringLiteral("page and page_size must be positive integers"));
    // Full decoding turns escapes such as %25 back into plain characters before the comparison. A
    // keyword of spaces alone is empty after the trim and finds every egg.
    const QString keyword =
        call.query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded).trimmed();
    std::vector<const Json*> found;
    for (const Json& egg : market->eggs)
      if (keyword.isEmpty() || matches(egg, keyword)) found.push_back(&egg);
    Json list = Json::array();
    // The product is computed in size_t because a large page number times the size could overflow
    // an int. With 72 hits and 20 a page, page 3 starts at 40 and has more, since 60 < 72. Page 4
    // starts at 60, holds 12 eggs and is the last. A page past the end gives an empty list, not an
    // error.
    const size_t from = size_t(page - 1) * size_t(size);
    for (size_t i = from; i < found.size() && i < from + size_t(size); ++i)
      list.push_back(*found[i]);
    return HttpReply::ok(Json{{"page", page},
                              {"page_size", size},
                              {"has_more", from + size_t(size) < found.size()},
                              {"list", std::move(list)}});
  });

  routes.add("POST", kApi + "/install", [&context, market, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    if (!call.hasJsonObject())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("body must be an object"));
    const QString key = jsonText(call.json, "idempotency_key").trimmed();
    const QString mode = jsonText(call.json, "install_mode").trimmed();
    const QString target = jsonText(call.json, "target_agent_id").trimmed();
    const QString executor = jsonText(call.json, "executor_agent_id").trimmed();
    const Json* egg = findEgg(*market, jsonText(call.json, "egg_id").trimmed());
    if (!egg) return HttpReply::fail(404, 40004, QStringLiteral("egg not found"));
    if (key.isEmpty())
      return HttpReply::fail(400, codes::kInvalidInput,
                             QStringLiteral("idempotency_key is required"));
    // A repeated key gets the first reply again and no second chat is opened, even if the mode or
    // target has changed since. Only started installs are stored, so a request that was refused or
    // asked to choose can be sent again with the same key.
    if (market->started.contains(key)) return HttpReply::ok(market->started.value(key));
    QString agentId;
    if (mode == u"existing_agent") {
      // The target must be an agent of this user, as the chat is opened with it.
      if (target.isEmpty() || !book->owned(target, account->id))
        return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("unknown target agent"));
      agentId = target;
    } else if (mode == u"create_new") {
      // Each create_new request that gets this far counts, with or without an executor. For
      // egg_006, with one round, the first request gives 1 <= 1 and asks; the second gives 2 and
      // goes on if it names an executor. For egg_003, with none, a first request that names one
      // starts at once.
      const int asked = ++market->asked[key];
      if (executor.isEmpty() || asked <= market->rounds.value(jsonText(*egg, "id"))) {
        const Json candidates = executorCandidates(*book, account->id);
        return HttpReply::ok(Json{{"status", "choose_executor"}, {"candidates", candidates}});
      }
      // The executor is checked for ownership only; it need not be one of the candidates offered.
      if (!book->owned(executor, account->id))
        return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("unknown executor agent"));
      agentId = executor;
    } else {
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("unknown install_mode"));
    }
    const Json* agent = book->find(agentId);
    // The counter is shared by all users, so two installs cannot get the same session id from it.
    const QString sessionId = QStringLiteral("s_egg_install_%1").arg(market->nextSession++);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString line = QStringLiteral("Installing %1 …").arg(jsonText(*egg, "name"));
    // The chat is added to the user's sessions before the reply names its id, so a client can look
    // it up as soon as it has the answer.
    context.state.addSessionEntry(account->id,
                                  Json{{"session_id", toStd(sessionId)},
                                       {"title", agent ? agent->value("agent_name", "") : ""},
                                       {"type", "private"},
                                       {"peer_id", toStd(agentId)},
                                       {"peer_type", 2},
                                       {"updated_at", now},
                                       {"unread_count", 0},
                                       {"last_message", toStd(line)},
                                       {"last_message_time", now},
                                       {"messages", Json::array()}});
    Json reply{{"status", "started"},
               {"session_id", toStd(sessionId)},
               {"executor_agent_id", toStd(agentId)}};
    // Stored last, once the chat exists, so that a repeat of the key finds a finished install.
    market->started.insert(key, reply);
    return HttpReply::ok(reply);
  });
}

} // namespace yorb::devservice
