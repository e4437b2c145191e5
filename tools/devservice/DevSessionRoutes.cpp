// The session reads: one page of the user's session list, one page of the user's conversations
// (the sessions grouped per private peer), the changes since a sync cursor, and the detail of one
// session. Sessions come from the account's seed entries, which may be written
// as stored rows (type, peer_id, unread_count, last_message, ...) or as the service lists them
// (session_type, peer {...}, unread, last_msg, ...).
#include "DevContext.h"

#include <algorithm>
#include <vector>

namespace yorb::devservice {

namespace {

const QString kApi = QStringLiteral("/v1/sessions");

constexpr qint64 kDefaultLimit = 40;
constexpr qint64 kMaxLimit = 200;

// The first of `keys` that the entry holds.
const Json& pick(const Json& entry, std::initializer_list<const char*> keys) {
  static const Json kNone;
  for (const char* key : keys) {
    const auto it = entry.find(key);
    if (it != entry.end() && !it->is_null()) return *it;
  }
  return kNone;
}

qint64 intOf(const Json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) return value.get<qint64>();
  if (value.is_number()) return qint64(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return 0;
}

bool boolOf(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  return intOf(value) != 0;
}

bool isGroup(const Json& entry) {
  const Json& wire = pick(entry, {"session_type"});
  if (!wire.is_null()) return intOf(wire) == 2 || jsonText(wire) == u"group";
  return jsonText(entry, "type") == u"group";
}

// One seeded session as the service lists it; `version` is its place in the change feed.
struct DevSession {
  Json wire;
  Json entry;
  QString id;
  qint64 version = 0;
  qint64 activity = 0;
  bool pinned = false;
  qint64 pinnedAt = 0;
};

Json wireOf(const Json& e) {
  Json peer = Json::object();
  if (const Json& p = pick(e, {"peer"}); p.is_object()) {
    peer = p;
  } else {
    peer = Json{{"id", pick(e, {"peer_id"})},
                {"type", intOf(pick(e, {"peer_type"}))},
                {"nickname", pick(e, {"peer_nickname"})},
                {"username", pick(e, {"peer_username"})}};
  }
  return Json{{"session_id", e.value("session_id", Json(""))},
              {"session_type", isGroup(e) ? 2 : 1},
              {"title", pick(e, {"title"}).is_null() ? Json("") : pick(e, {"title"})},
              {"peer", std::move(peer)},
              {"updated_at", intOf(pick(e, {"updated_at"}))},
              {"unread", intOf(pick(e, {"unread", "unread_count"}))},
              {"last_msg", pick(e, {"last_msg", "last_message"}).is_null()
                               ? Json("")
                               : pick(e, {"last_msg", "last_message"})},
              {"is_pinned", boolOf(pick(e, {"is_pinned"}))},
              {"pinned_at", intOf(pick(e, {"pinned_at"}))},
              {"is_muted", boolOf(pick(e, {"is_muted"}))},
              {"friend_is_pinned", boolOf(pick(e, {"friend_is_pinned"}))},
              {"friend_pinned_at", intOf(pick(e, {"friend_pinned_at"}))},
              {"is_visitor", boolOf(pick(e, {"is_visitor"}))}};
}

// The account's sessions in list order: pinned first, then the latest activity, then the id.
std::vector<DevSession> sessionsOf(const DevAccount& account) {
  std::vector<DevSession> out;
  qint64 version = 0;
  for (const Json& entry : account.sessions) {
    // A group that removed the user is no longer among the user's sessions.
    if (!entry.is_object() || boolOf(pick(entry, {"removed"}))) continue;
    DevSession s;
    s.entry = entry;
    s.wire = wireOf(entry);
    s.id = jsonText(entry, "session_id").trimmed();
    s.version = ++version;
    s.activity =
        std::max(intOf(pick(entry, {"updated_at"})), intOf(pick(entry, {"last_message_time"})));
    s.pinned = boolOf(pick(entry, {"is_pinned"}));
    s.pinnedAt = intOf(pick(entry, {"pinned_at"}));
    out.push_back(std::move(s));
  }
  std::stable_sort(out.begin(), out.end(), [](const DevSession& a, const DevSession& b) {
    if (a.pinned != b.pinned) return a.pinned;
    if (a.activity != b.activity) return a.activity > b.activity;
    if (a.pinned && a.pinnedAt != b.pinnedAt) return a.pinnedAt > b.pinnedAt;
    return a.id < b.id;
  });
  return out;
}

// A query number; absent or not a number gives the fallback.
qint64 queryInt(const HttpCall& call, const char* name, qint64 fallback) {
  bool ok = false;
  const qint64 n = call.query.queryItemValue(QLatin1String(name)).trimmed().toLongLong(&ok);
  return ok ? n : fallback;
}

qint64 limitOf(const HttpCall& call) {
  const qint64 limit = queryInt(call, "limit", kDefaultLimit);
  return limit <= 0 ? kDefaultLimit : std::min(limit, kMaxLimit);
}

Json membersOf(const DevSession& s, const DevAccount& owner) {
  if (const Json& members = pick(s.entry, {"members"}); members.is_array()) return members;
  Json list = Json::array({Json{{"member_id", toStd(owner.id)},
                                {"member_type", 1},
                                {"nickname", owner.user.value("nickname", Json(""))}}});
  const Json& peer = s.wire["peer"];
  if (!isGroup(s.entry) && !jsonText(peer, "id").isEmpty())
    list.push_back(Json{{"member_id", peer["id"]},
                        {"member_type", peer.value("type", Json(1))},
                        {"nickname", peer.value("nickname", Json(""))}});
  return list;
}

constexpr qint64 kConversationLimit = 20;
constexpr qint64 kConversationMaxLimit = 50;

// The key the service groups sessions by: one private peer, or the session alone (groups and
// visitors; the client gathers visitors itself).
QString conversationKeyOf(const DevSession& s) {
  const Json& peer = s.wire["peer"];
  const QString peerId = jsonText(peer, "id").trimmed();
  if (!isGroup(s.entry) && !boolOf(s.wire["is_visitor"]) && !peerId.isEmpty())
    return QStringLiteral("private:%1:%2").arg(intOf(peer.value("type", Json(0)))).arg(peerId);
  return QStringLiteral("session:") + s.id;
}

struct DevConversation {
  QString key;
  std::vector<const DevSession*> sessions; // list order: a pinned thread first
  // The thread with the newest activity (the first in list order among equals): a pinned thread
  // keeps its place in the thread list but is not the latest for that.
  const DevSession* latest = nullptr;
  bool pinned = false;
  qint64 pinnedAt = 0;
  qint64 activity = 0;
};

Json conversationWire(const DevConversation& c) {
  const DevSession& latest = *c.latest;
  const Json& w = latest.wire;
  qint64 unread = 0;
  qint64 badge = 0;
  bool allMuted = true;
  for (const DevSession* s : c.sessions) {
    const qint64 n = std::max<qint64>(0, intOf(s->wire["unread"]));
    const bool muted = boolOf(s->wire["is_muted"]);
    unread += n;
    if (!muted) badge += n;
    allMuted = allMuted && muted;
  }
  const bool group = isGroup(latest.entry);
  return Json{{"group_key", toStd(c.key)},
              {"conversation_type", group ? "group" : "private"},
              {"latest_session_id", toStd(latest.id)},
              {"title", w["title"]},
              {"peer", w["peer"]},
              {"session_type", w["session_type"]},
              {"is_visitor", w["is_visitor"]},
              {"last_msg", w["last_msg"]},
              {"last_msg_time", intOf(pick(latest.entry, {"last_message_time", "last_msg_time"}))},
              {"unread", unread},
              {"badge_unread", badge},
              {"updated_at", w["updated_at"]},
              {"latest_active_at", c.activity},
              {"is_pinned", c.pinned},
              {"pinned_at", c.pinnedAt},
              {"is_muted", allMuted},
              {"thread_count", qint64(c.sessions.size())},
              {"has_more_threads", false}};
}

// The account's conversations in list order: pinned first, then the latest activity, then key.
std::vector<DevConversation> conversationsOf(const std::vector<DevSession>& sessions) {
  std::vector<DevConversation> out;
  QHash<QString, size_t> index;
  for (const DevSession& s : sessions) {
    const QString key = conversationKeyOf(s);
    auto it = index.find(key);
    if (it == index.end()) {
      it = index.insert(key, out.size());
      out.push_back(DevConversation{key, {}, nullptr, false, 0, 0});
    }
    DevConversation& c = out[*it];
    c.sessions.push_back(&s);
    if (!c.latest || s.activity > c.latest->activity) c.latest = &s;
    c.activity = std::max(c.activity, s.activity);
    // A person is pinned as a friend; an agent (no friend to pin), a group or a visitor by its
    // session.
    const bool asFriend = key.startsWith(QLatin1String("private:")) &&
                          intOf(s.wire["peer"].value("type", Json(1))) != 2;
    const bool pinned = asFriend ? boolOf(s.wire["friend_is_pinned"]) : s.pinned;
    if (pinned) {
      c.pinned = true;
      c.pinnedAt = std::max(c.pinnedAt, asFriend ? intOf(s.wire["friend_pinned_at"]) : s.pinnedAt);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const DevConversation& a, const DevConversation& b) {
    if (a.pinned != b.pinned) return a.pinned;
    if (a.activity != b.activity) return a.activity > b.activity;
    if (a.pinned && a.pinnedAt != b.pinnedAt) return a.pinnedAt > b.pinnedAt;
    return a.key < b.key;
  });
  return out;
}

// Cursors are opaque to the client: "o" and the offset of the next page.
qint64 offsetOfCursor(const QString& cursor) {
  if (!cursor.startsWith(u'o')) return 0;
  bool ok = false;
  const qint64 n = cursor.mid(1).toLongLong(&ok);
  return ok && n > 0 ? n : 0;
}

} // namespace

void registerSessionRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();

  routes.add("GET", kApi + "/list", [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const std::vector<DevSession> sessions = sessionsOf(*account);
    const qint64 limit = limitOf(call);
    const qint64 offset = std::max<qint64>(0, queryInt(call, "offset", 0));
    Json list = Json::array();
    for (qint64 i = offset; i < qint64(sessions.size()) && i < offset + limit; ++i)
      list.push_back(sessions[size_t(i)].wire);
    return HttpReply::ok(Json{{"list", std::move(list)},
                              {"has_more", offset + limit < qint64(sessions.size())},
                              {"cursor", qint64(sessions.size())}});
  });

  routes.add("GET", kApi + "/conversations", [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const std::vector<DevSession> sessions = sessionsOf(*account);
    const std::vector<DevConversation> conversations = conversationsOf(sessions);
    qint64 limit = queryInt(call, "limit", kConversationLimit);
    limit = limit <= 0 ? kConversationLimit : std::min(limit, kConversationMaxLimit);
    const qint64 offset =
        offsetOfCursor(call.query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded));
    Json list = Json::array();
    for (qint64 i = offset; i < qint64(conversations.size()) && i < offset + limit; ++i)
      list.push_back(conversationWire(conversations[size_t(i)]));
    const bool more = offset + limit < qint64(conversations.size());
    return HttpReply::ok(
        Json{{"list", std::move(list)},
             {"has_more", more},
             {"next_cursor", more ? "o" + std::to_string(offset + limit) : std::string()}});
  });

  routes.add("GET", kApi + "/sync", [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    std::vector<DevSession> sessions = sessionsOf(*account);
    std::sort(sessions.begin(), sessions.end(),
              [](const DevSession& a, const DevSession& b) { return a.version < b.version; });
    const qint64 since = std::max<qint64>(0, queryInt(call, "since", 0));
    const qint64 limit = limitOf(call);
    Json list = Json::array();
    qint64 cursor = since;
    bool hasMore = false;
    for (const DevSession& s : sessions) {
      if (s.version <= since) continue;
      if (qint64(list.size()) >= limit) {
        hasMore = true;
        break;
      }
      list.push_back(s.wire);
      cursor = s.version;
    }
    return HttpReply::ok(Json{{"list", std::move(list)},
                              {"deleted_session_ids", Json::array()},
                              {"cursor", cursor},
                              {"has_more", hasMore}});
  });

  routes.add("GET", kApi + "/detail", [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const QString id =
        call.query.queryItemValue(QStringLiteral("session_id"), QUrl::FullyDecoded).trimmed();
    if (id.isEmpty())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("session_id is required"));
    for (const DevSession& s : sessionsOf(*account)) {
      if (s.id != id) continue;
      // A group that dropped the user (or was told to answer so) refuses its detail.
      if (const qint64 code = intOf(pick(s.entry, {"detail_code"})); code == 4003 || code == 4004)
        return HttpReply::fail(code == 4003 ? 403 : 404, int(code),
                               code == 4003 ? QStringLiteral("not a member of this session")
                                            : QStringLiteral("session not found"));
      Json detail = s.wire;
      detail["members"] = membersOf(s, *account);
      if (isGroup(s.entry)) {
        const Json& count = pick(s.entry, {"member_count"});
        detail["member_count"] = count.is_null() ? qint64(detail["members"].size()) : intOf(count);
        detail["all_members_muted"] = boolOf(pick(s.entry, {"all_members_muted"}));
        detail["allow_member_invite"] = boolOf(pick(s.entry, {"allow_member_invite"}));
        detail["member_invite_threshold"] = intOf(pick(s.entry, {"member_invite_threshold"}));
      }
      if (const Json& visitor = pick(s.entry, {"visitor_info"}); visitor.is_object())
        detail["visitor_info"] = visitor;
      return HttpReply::ok(std::move(detail));
    }
    // Not the user's session: 404 without a code of the service's own, which the client reads as
    // a lost access.
    return HttpReply::json(404, Json{{"msg", "session not found"}, {"data", nullptr}});
  });
}

} // namespace yorb::devservice
