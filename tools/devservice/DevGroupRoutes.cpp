// The group session requests under "/v1/sessions/": dissolve, convert a private session into a
// group, the invite and all-muted settings, the caller's own group nickname, a member's speaking
// rights, role and agent delivery, owner transfer, leaving, adding and removing members. Roles
// are checked as the service checks them: a plain member asking for an admin's change answers
// 403 with 4003. A member's invitation is refused by the group's settings: 40031 while members
// may not invite, 40032 past the member threshold, and 40033 for an id the group's
// "invite_rejected_ids" lists. Every account holding the group sees the change in its next detail
// read and is told on its sockets (`session_member_changed`; a removed user
// `session_access_revoked`).
#include "DevContext.h"

#include <QDateTime>

#include <functional>

namespace yorb::devservice {

namespace {

const QString kApi = QStringLiteral("/v1/sessions");
constexpr int kForbidden = 4003;
constexpr int kInviteDisabled = 40031;
constexpr int kInviteThreshold = 40032;
constexpr int kInviteRejected = 40033;
// Roles rise with the rights, which lets the handlers test "g.role < kAdmin". The value 1 does
// double duty: the code also passes kMember as the member_type of a person, the other type being 2
// for an agent.
constexpr qint64 kMember = 1;
constexpr qint64 kAdmin = 2;
constexpr qint64 kOwner = 3;

// Reads a number leniently: 2, 2.9 and "2" all give 2. Text that is no whole number, a boolean,
// null or a container gives 0, which is neither a valid role nor a valid member type.
qint64 intOf(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number()) return qint64(value.get<double>());
  if (value.is_string()) return QString::fromStdString(value.get<std::string>()).toLongLong();
  return 0;
}

// A session_type that is present and not null decides alone; "type" is looked at only without it.
// So session_type 1 beside type "group" is not a group.
bool isGroupEntry(const Json& entry) {
  const auto it = entry.find("session_type");
  if (it != entry.end() && !it->is_null()) return intOf(*it) == 2 || jsonText(*it) == u"group";
  return jsonText(entry, "type") == u"group";
}

HttpReply badRequest(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

HttpReply forbidden(const QString& msg) {
  return HttpReply::fail(403, kForbidden, msg);
}

// 404 without a code of the service's own, as for a session the user has no access to.
HttpReply notFound() {
  return HttpReply::json(404, Json{{"msg", "session not found"}, {"data", nullptr}});
}

// As in the control route, seq is the current time in milliseconds and not a counter.
Json pushFrame(const char* cmd, Json payload) {
  return Json{
      {"cmd", cmd}, {"seq", QDateTime::currentMSecsSinceEpoch()}, {"payload", std::move(payload)}};
}

// A member is known by id and type together, since a person and an agent may share an id. A
// missing member_type counts as 1. The caller passes a trimmed id. The pointer leads into the
// entry's own list, so it is good for writing but ends when that list grows or is replaced.
Json* findMember(Json& entry, const QString& id, qint64 type) {
  Json& members = entry["members"];
  if (!members.is_array()) return nullptr;
  for (Json& member : members)
    if (member.is_object() && jsonText(member, "member_id").trimmed() == id &&
        intOf(member.value("member_type", Json(1))) == type)
      return &member;
  return nullptr;
}

// What one request works on: the caller, the session id and the caller's own entry.
struct GroupCall {
  // Both pointers are borrowed: the account comes from authorize() and the entry from the state,
  // so writing through entry changes what is stored for the caller.
  const DevAccount* account = nullptr;
  QString sessionId;
  Json* entry = nullptr;
  qint64 role = 0; // the caller's, 0 when not a member
};

// Each handler calls open() first to get the caller and his role, checks the rights against the
// caller's own entry, and then passes a function to change(), which runs it on the holders'
// entries and sends the frames. The class keeps nothing between requests but the context.
class GroupRoutes {
public:
  explicit GroupRoutes(DevContext& context) : context_(context) {}

  // The caller's group, or the reply that refuses the request.
  std::optional<HttpReply> open(const HttpCall& call, GroupCall* out, bool needGroup = true) {
    // The steps build on each other: the account is needed to find the entry, and the entry to
    // find the role. A returned reply means the handler must stop, as the fields of out may be
    // only partly filled.
    HttpReply rejection;
    out->account = context_.authorize(call, &rejection);
    if (!out->account) return rejection;
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("body must be an object"));
    out->sessionId = jsonText(call.json, "session_id").trimmed();
    if (out->sessionId.isEmpty()) return badRequest(QStringLiteral("session_id is required"));
    out->entry = context_.state.sessionEntryOf(out->account->id, out->sessionId);
    // An entry flagged "removed" answers just like one that does not exist, so a removed user, one
    // who left and a stranger all get the same 404.
    if (!out->entry || out->entry->value("removed", false)) return notFound();
    if (needGroup && !isGroupEntry(*out->entry))
      return badRequest(QStringLiteral("the session is not a group"));
    // A caller who is listed without a role counts as a plain member. One who is not listed keeps
    // role 0, which is refused below unless the handler asked for any kind of session.
    if (Json* me = findMember(*out->entry, out->account->id, kMember))
      out->role = intOf(me->value("role", Json(kMember)));
    if (needGroup && out->role == 0) return forbidden(QStringLiteral("not a member of the group"));
    return std::nullopt;
  }

  // Applies the change to every holder's entry of the session and tells them.
  void change(const GroupCall& g, const std::function<void(Json& entry)>& apply,
              const QString& removedUser = {}, const QString& reason = {}) {
    // Each holder has his own copy of the session, so the function runs once per copy and must
    // find its member anew in the entry it is given; a pointer into the caller's entry would not
    // do.
    QStringList holders = context_.state.membersOfSession(g.sessionId);
    // Copies already flagged as removed stay frozen as they were, except that of the user being
    // removed by this very change.
    for (const QString& holder : holders)
      if (Json* entry = context_.state.sessionEntryOf(holder, g.sessionId))
        if (!entry->value("removed", false) || holder == removedUser) apply(*entry);
    // The flags are set after the function has run. From then on open() refuses this user, and his
    // copy carries 4003 as its detail code.
    if (!removedUser.isEmpty())
      if (Json* entry = context_.state.sessionEntryOf(removedUser, g.sessionId)) {
        (*entry)["removed"] = true;
        (*entry)["detail_code"] = 4003;
      }
    // Frames follow only when all copies are written, so a client that reads the detail in answer
    // to one does not find a half-changed group.
    for (const QString& holder : holders) {
      SocketSelector user;
      user.userId = holder;
      if (holder == removedUser) {
        context_.hub.inject(
            user,
            pushFrame(
                "session_access_revoked",
                Json{{"session_id", toStd(g.sessionId)},
                     {"reason", toStd(reason.isEmpty() ? QStringLiteral("removed") : reason)}}),
            std::nullopt);
      } else {
        context_.hub.inject(
            user, pushFrame("session_member_changed", Json{{"session_id", toStd(g.sessionId)}}),
            std::nullopt);
      }
    }
  }

  // Public because the handlers reach the state through it directly, for lookups that open() and
  // change() do not cover.
  DevContext& context_;
};

// An admin acts on plain members, the owner on everybody but the owner; nobody on himself.
bool outranks(const GroupCall& g, const Json& member) {
  // Self means a person with the caller's id; an agent that happens to have the same id is not the
  // caller.
  const bool self = intOf(member.value("member_type", Json(1))) == kMember &&
                    jsonText(member, "member_id").trimmed() == g.account->id;
  const qint64 role = intOf(member.value("role", Json(kMember)));
  if (self || role == kOwner) return false;
  // The owner (3) may act on roles 2 and 1, an admin (2) on role 1 only, and a plain member on
  // nobody. The owner case can be this broad because owners and the caller himself were ruled out
  // just before.
  return g.role == kOwner || (g.role == kAdmin && role == kMember);
}

// The caller's own agents (a member may take out those he brought).
bool ownsAgent(const DevAccount& account, const QString& agentId, const Json& member) {
  // The owner_id on the member entry is enough by itself. Otherwise the account's seeded agents
  // are searched, and one listed there without an owner_id counts as the account's own. The first
  // agent with the id settles the answer.
  if (jsonText(member, "owner_id").trimmed() == account.id) return true;
  const Json agents = account.seedEntry.value("agents", Json::array());
  if (!agents.is_array()) return false;
  for (const Json& agent : agents)
    if (agent.is_object() && jsonText(agent, "id").trimmed() == agentId)
      return jsonText(agent, "owner_id").trimmed().isEmpty() ||
             jsonText(agent, "owner_id").trimmed() == account.id;
  return false;
}

// Stricter than intOf: the text "1" or a 1.0 gives nothing, just as a missing key or another
// number does.
std::optional<qint64> memberTypeArg(const Json& body) {
  const auto it = body.find("member_type");
  if (it == body.end() || !it->is_number_integer()) return std::nullopt;
  const qint64 type = it->get<qint64>();
  if (type != 1 && type != 2) return std::nullopt;
  return type;
}

// The member lists of add and remove: ids and types of the same length.
std::optional<QString> readMemberLists(const Json& body, QStringList* ids, QList<qint64>* types) {
  // The two lists are paired by index: ids ["a","b"] with types [1,2] name the person a and the
  // agent b. On an error the output lists may already hold the earlier pairs, so a caller must
  // drop them, as both callers do by replying at once.
  const auto idList = body.find("member_ids");
  const auto typeList = body.find("member_types");
  if (idList == body.end() || !idList->is_array() || idList->empty())
    return QStringLiteral("member_ids must be a non-empty list");
  if (typeList == body.end() || !typeList->is_array() || typeList->size() != idList->size())
    return QStringLiteral("member_types must list one type per id");
  for (size_t i = 0; i < idList->size(); ++i) {
    const Json& id = (*idList)[i];
    const Json& type = (*typeList)[i];
    if (!id.is_string() || jsonText(id).trimmed().isEmpty())
      return QStringLiteral("member_ids must hold ids");
    if (!type.is_number_integer() || (type.get<qint64>() != 1 && type.get<qint64>() != 2))
      return QStringLiteral("member_types must hold 1 or 2");
    *ids << jsonText(id).trimmed();
    *types << type.get<qint64>();
  }
  return std::nullopt;
}

} // namespace

void registerGroupRoutes(DevContext& context) {
  // The handlers each hold a share of this object, which keeps it alive as long as the routes
  // exist. It refers to the context without owning it, so the context must live longer still.
  auto groups = std::make_shared<GroupRoutes>(context);
  DevRouteTable& routes = context.http.routes();

  routes.add("POST", kApi + "/dissolve", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    if (g.role != kOwner) return forbidden(QStringLiteral("only the owner dissolves the group"));
    const QStringList holders = groups->context_.state.membersOfSession(g.sessionId);
    // No removed user is named here, so all holders get the plain change frame, not a revocation.
    // Someone removed earlier keeps his 4003, because change() passes over his copy.
    groups->change(g, [](Json& entry) { entry["detail_code"] = 4004; });
    // The flag needs a pass of its own after change(), which skips flagged copies and would
    // otherwise not write the 4004 to them.
    for (const QString& holder : holders)
      if (Json* entry = groups->context_.state.sessionEntryOf(holder, g.sessionId))
        (*entry)["removed"] = true;
    return HttpReply::ok(Json{{"session_id", toStd(g.sessionId)}, {"dissolved", true}});
  });

  routes.add("POST", kApi + "/convert_to_group", [groups](const HttpCall& call) {
    GroupCall g;
    // The one route that opens a session of any kind. The membership check is skipped as well,
    // since a private session need not have a member list, so g.role may be 0 here.
    if (auto reply = groups->open(call, &g, false)) return *reply;
    if (isGroupEntry(*g.entry)) return badRequest(QStringLiteral("the session is a group already"));
    const QString name = jsonText(call.json, "name").trimmed();
    Json& entry = *g.entry;
    // The other side may be stored as a nested "peer" object or as flat peer_id and peer_type
    // keys; the object is preferred where it has an id. This is a copy, so the writes to the entry
    // below do not affect it.
    const Json peer = entry.value("peer", Json::object());
    const QString peerId = peer.is_object() && !jsonText(peer, "id").isEmpty()
                               ? jsonText(peer, "id").trimmed()
                               : jsonText(entry, "peer_id").trimmed();
    const qint64 peerType = peer.is_object() && peer.contains("type")
                                ? intOf(peer["type"])
                                : intOf(entry.value("peer_type", Json(1)));
    // The caller becomes the owner whoever began the private session. The explicit array keeps
    // this single object a list of one, to which the peer is added if his id is known.
    Json members = Json::array({Json{{"member_id", toStd(g.account->id)},
                                     {"member_type", 1},
                                     {"role", kOwner},
                                     {"nickname", g.account->user.value("nickname", Json(""))}}});
    if (!peerId.isEmpty())
      members.push_back(
          Json{{"member_id", toStd(peerId)},
               {"member_type", peerType == 2 ? 2 : 1},
               {"role", kMember},
               {"nickname", peer.is_object() ? peer.value("nickname", Json(""))
                                             : entry.value("peer_nickname", Json(""))}});
    entry["type"] = "group";
    entry["session_type"] = 2;
    entry["members"] = members;
    entry["allow_member_invite"] = true;
    entry["all_members_muted"] = false;
    // Without a name in the request the session keeps the title it had.
    if (!name.isEmpty()) entry["title"] = toStd(name);
    // The function does nothing, as the entry has been written above; the call is made for the
    // frames it sends.
    groups->change(g, [](Json&) {});
    return HttpReply::ok(Json{{"session_id", toStd(g.sessionId)}, {"session_type", 2}});
  });

  routes.add("POST", kApi + "/members/invite_setting", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    if (g.role < kAdmin) return forbidden(QStringLiteral("only admins change invitations"));
    // Only a real boolean is taken: 1 or "true" is refused, and so is a missing key, so that a
    // misspelt request does not pass as false.
    const auto it = call.json.find("allow_member_invite");
    if (it == call.json.end() || !it->is_boolean())
      return badRequest(QStringLiteral("allow_member_invite must be a boolean"));
    const bool allow = it->get<bool>();
    groups->change(g, [allow](Json& entry) { entry["allow_member_invite"] = allow; });
    return HttpReply::ok(Json{{"allow_member_invite", allow}});
  });

  routes.add("POST", kApi + "/speaking/all_muted", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    if (g.role < kAdmin) return forbidden(QStringLiteral("only admins mute everybody"));
    const auto it = call.json.find("all_members_muted");
    if (it == call.json.end() || !it->is_boolean())
      return badRequest(QStringLiteral("all_members_muted must be a boolean"));
    const bool muted = it->get<bool>();
    // Only the group's switch is written. The members' own is_speak_muted and
    // can_speak_when_all_muted stay, so switching it off again brings back the state before.
    groups->change(g, [muted](Json& entry) { entry["all_members_muted"] = muted; });
    return HttpReply::ok(Json{{"all_members_muted", muted}});
  });

  routes.add("POST", kApi + "/members/nickname", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    const auto it = call.json.find("nickname");
    if (it == call.json.end() || !it->is_string())
      return badRequest(QStringLiteral("nickname must be text"));
    const QString nickname = jsonText(*it);
    // The length counts UTF-16 units, so 255 letters pass while an emoji outside the basic plane
    // takes two. An empty nickname is accepted and stored as such.
    if (nickname.size() > 255) return badRequest(QStringLiteral("nickname is too long"));
    const QString me = g.account->id;
    // No role is checked, as the target is the caller himself. It goes to "group_nickname"; the
    // "nickname" beside it is left alone.
    groups->change(g, [me, nickname](Json& entry) {
      if (Json* member = findMember(entry, me, kMember))
        (*member)["group_nickname"] = toStd(nickname);
    });
    return HttpReply::ok(Json{{"group_nickname", toStd(nickname)}});
  });

  routes.add("POST", kApi + "/members/speaking", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    const QString id = jsonText(call.json, "member_id").trimmed();
    const std::optional<qint64> type = memberTypeArg(call.json);
    if (id.isEmpty() || !type)
      return badRequest(QStringLiteral("member_id and member_type are required"));
    Json* member = findMember(*g.entry, id, *type);
    if (!member) return badRequest(QStringLiteral("no such member"));
    // This also stops the caller from changing his own speaking rights, whatever his role, because
    // nobody outranks himself.
    if (!outranks(g, *member)) return forbidden(QStringLiteral("not allowed for this member"));
    // The flags are gathered first and written later, so one bad value refuses the request before
    // the other flag is stored.
    Json change = Json::object();
    for (const char* key : {"is_speak_muted", "can_speak_when_all_muted"})
      if (const auto it = call.json.find(key); it != call.json.end()) {
        if (!it->is_boolean()) return badRequest(QString::fromLatin1(key) + " must be a boolean");
        change[key] = *it;
      }
    if (change.empty()) return badRequest(QStringLiteral("nothing to change"));
    const qint64 memberType = *type;
    groups->change(g, [id, memberType, change](Json& entry) {
      if (Json* m = findMember(entry, id, memberType))
        for (const auto& [key, value] : change.items())
          (*m)[key] = value;
    });
    // Read back from the caller's copy so that the reply holds both flags, including one the
    // request did not send. The lookup cannot come back empty: the member was found above and the
    // change only sets fields.
    Json* updated = findMember(*g.entry, id, memberType);
    return HttpReply::ok(
        Json{{"member_id", toStd(id)},
             {"member_type", memberType},
             {"is_speak_muted", updated->value("is_speak_muted", false)},
             {"can_speak_when_all_muted", updated->value("can_speak_when_all_muted", false)}});
  });

  routes.add("POST", kApi + "/owner/transfer", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    if (g.role != kOwner) return forbidden(QStringLiteral("only the owner hands the group over"));
    const QString id = jsonText(call.json, "member_id").trimmed();
    // Naming oneself must be refused: both writes below would hit the same member, the second
    // would make him an admin, and the group would have no owner.
    if (id.isEmpty() || id == g.account->id)
      return badRequest(QStringLiteral("member_id names another person"));
    if (!findMember(*g.entry, id, kMember)) return badRequest(QStringLiteral("no such member"));
    const QString me = g.account->id;
    // The old owner steps down to admin in the same change that raises the new one, so the
    // ownership moves and is not doubled.
    groups->change(g, [id, me](Json& entry) {
      if (Json* m = findMember(entry, id, kMember)) (*m)["role"] = kOwner;
      if (Json* m = findMember(entry, me, kMember)) (*m)["role"] = kAdmin;
    });
    return HttpReply::ok(Json{{"session_id", toStd(g.sessionId)}, {"owner_id", toStd(id)}});
  });

  routes.add("POST", kApi + "/leave", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    // An owner who simply left would leave a group in which nobody can dissolve it, change roles
    // or hand it over.
    if (g.role == kOwner) return forbidden(QStringLiteral("the owner hands the group over first"));
    const QString me = g.account->id;
    // Only the person is taken off the list; agents he brought stay. No removed user is passed, so
    // his own sockets get the plain change frame as well.
    groups->change(g, [me](Json& entry) {
      Json kept = Json::array();
      for (const Json& m : entry["members"])
        if (!(m.is_object() && jsonText(m, "member_id").trimmed() == me &&
              intOf(m.value("member_type", Json(1))) == kMember))
          kept.push_back(m);
      entry["members"] = std::move(kept);
    });
    // Must come after change(), which skips flagged copies: set earlier, the caller's own copy
    // would still list him. Leaving carries 4004, where a removal by somebody else carries 4003.
    g.entry->operator[]("removed") = true;
    (*g.entry)["detail_code"] = 4004;
    return HttpReply::ok(Json{{"session_id", toStd(g.sessionId)}, {"left", true}});
  });

  routes.add("POST", kApi + "/members/remove", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    QStringList ids;
    QList<qint64> types;
    if (auto error = readMemberLists(call.json, &ids, &types)) return badRequest(*error);
    QStringList removable;
    QList<qint64> removableTypes;
    for (int i = 0; i < ids.size(); ++i) {
      Json* member = findMember(*g.entry, ids[i], types[i]);
      // An id that is not in the group is passed over without an error. Asking for three of whom
      // one is missing gives a removed_count of 2.
      if (!member) continue;
      // The exception for plain members: they outrank nobody but may take out an agent that is
      // theirs. It never covers a person.
      const bool own = g.role == kMember && types[i] == 2 && ownsAgent(*g.account, ids[i], *member);
      // One member the caller may not remove refuses the whole request, and since nothing has been
      // written yet, the permitted ones stay too.
      if (!outranks(g, *member) && !own)
        return forbidden(QStringLiteral("not allowed to remove ") + ids[i]);
      removable << ids[i];
      removableTypes << types[i];
    }
    QString removedUser;
    for (int i = 0; i < removable.size(); ++i)
      if (removableTypes[i] == kMember) removedUser = removable[i];
    groups->change(
        g,
        [removable, removableTypes](Json& entry) {
          Json kept = Json::array();
          for (const Json& m : entry["members"]) {
            bool drop = false;
            // Id and type must both match at the same index, so removing the agent "a" keeps a
            // person with the id "a".
            for (int i = 0; i < removable.size(); ++i)
              drop = drop || (m.is_object() && jsonText(m, "member_id").trimmed() == removable[i] &&
                              intOf(m.value("member_type", Json(1))) == removableTypes[i]);
            if (!drop) kept.push_back(m);
          }
          entry["members"] = std::move(kept);
        },
        removedUser);
    return HttpReply::ok(Json{{"removed_count", removable.size()}});
  });

  routes.add("POST", kApi + "/members/role", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    if (g.role != kOwner) return forbidden(QStringLiteral("only the owner changes roles"));
    const QString id = jsonText(call.json, "member_id").trimmed();
    // Read leniently, so "2" works like 2. A missing role becomes 0 and is refused below.
    const qint64 role = intOf(call.json.value("role", Json()));
    // An absent or invalid member_type compares unequal to kMember and is refused too. Role 3 is
    // not accepted here: ownership moves through the transfer route, which also lowers the old
    // owner.
    if (id.isEmpty() || memberTypeArg(call.json) != kMember || (role != kMember && role != kAdmin))
      return badRequest(QStringLiteral("a person's member_id and a role of 1 or 2 are required"));
    Json* member = findMember(*g.entry, id, kMember);
    // The owner naming himself ends here as well and gets the same 400 as for an unknown id.
    if (!member || !outranks(g, *member)) return badRequest(QStringLiteral("no such member"));
    groups->change(g, [id, role](Json& entry) {
      if (Json* m = findMember(entry, id, kMember)) (*m)["role"] = role;
    });
    return HttpReply::ok(Json{{"member_id", toStd(id)}, {"role", role}});
  });

  routes.add("POST", kApi + "/members/agent_receive", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    const QString id = jsonText(call.json, "member_id").trimmed();
    const std::optional<qint64> type = memberTypeArg(call.json);
    const qint64 mode = intOf(call.json.value("agent_receive_mode", Json()));
    if (id.isEmpty() || !type || (mode != 1 && mode != 3))
      return badRequest(QStringLiteral("member_id, member_type and a mode of 1 or 3 are required"));
    // This pointer is used again in the reply, after change(). That holds because the change sets
    // a field inside the member and does not resize the list; a change that added or dropped
    // members would need a new lookup.
    Json* member = findMember(*g.entry, id, *type);
    if (!member) return badRequest(QStringLiteral("no such member"));
    // A member marked editable may be changed by anybody in the group; without the mark it takes
    // an admin or the owner.
    if (!member->value("agent_receive_editable", false) && g.role < kAdmin)
      return forbidden(QStringLiteral("the delivery of this member is not yours to change"));
    const qint64 memberType = *type;
    groups->change(g, [id, memberType, mode](Json& entry) {
      if (Json* m = findMember(entry, id, memberType)) (*m)["agent_receive_mode"] = mode;
    });
    return HttpReply::ok(Json{
        {"member_id", toStd(id)},
        {"member_type", memberType},
        {"agent_receive_mode", mode},
        {"agent_receive_backlog_count", member->value("agent_receive_backlog_count", Json(0))}});
  });

  routes.add("POST", kApi + "/members/add", [groups](const HttpCall& call) {
    GroupCall g;
    if (auto reply = groups->open(call, &g)) return *reply;
    QStringList ids;
    QList<qint64> types;
    if (auto error = readMemberLists(call.json, &ids, &types)) return badRequest(*error);
    // Read through a const reference, where indexing a missing key is not allowed. "members" is
    // sure to exist because open() found the caller in it; the other keys are read with a default
    // or tested first.
    const Json& entry = *g.entry;
    QStringList added;
    QList<qint64> addedTypes;
    // Those already in the group are dropped here, so they count neither towards the threshold nor
    // in added_count.
    for (int i = 0; i < ids.size(); ++i)
      if (!findMember(*g.entry, ids[i], types[i])) {
        added << ids[i];
        addedTypes << types[i];
      }
    const Json rejected = entry.value("invite_rejected_ids", Json::array());
    // Applies to every role, the owner included, and comes before the checks for plain members.
    // One listed id refuses the whole request, but a listed id that is already in the group does
    // no harm, as it is not among the added.
    for (const Json& id : rejected)
      if (added.contains(jsonText(id).trimmed()))
        return HttpReply::fail(403, kInviteRejected,
                               QStringLiteral("the invited user does not accept invitations"));
    // Admins and the owner pass over both the invite setting and the threshold.
    if (g.role == kMember) {
      if (!entry.value("allow_member_invite", false))
        return HttpReply::fail(403, kInviteDisabled, QStringLiteral("members may not invite"));
      const qint64 threshold = intOf(entry.value("member_invite_threshold", Json(0)));
      // A stored member_count wins over the length of the list, and the two can differ, for
      // example after the control route has set the count.
      const qint64 count = entry.contains("member_count") ? intOf(entry["member_count"])
                                                          : qint64(entry["members"].size());
      // With a threshold of 10 and 8 members, adding 2 gives 10 and passes, adding 3 gives 11 and
      // is refused. A missing threshold reads as 0 and refuses plain members altogether.
      if (threshold <= 0 || count + added.size() > threshold)
        return HttpReply::fail(403, kInviteThreshold,
                               QStringLiteral("the group has reached its member threshold"));
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A person joins under the nickname of his account; an agent's name is the client's to find.
    QStringList nicknames;
    // Fills one name per added member so that the three lists share their index; an agent or a
    // person without an account here gets an empty one.
    for (int i = 0; i < added.size(); ++i) {
      const DevAccount* person =
          addedTypes[i] == 1 ? groups->context_.state.findById(added[i]) : nullptr;
      nicknames << (person ? jsonText(person->user, "nickname") : QString());
    }
    groups->change(g, [added, addedTypes, nicknames](Json& e) {
      for (int i = 0; i < added.size(); ++i) {
        Json member{{"member_id", toStd(added[i])},
                    {"member_type", addedTypes[i]},
                    {"role", kMember},
                    {"nickname", toStd(nicknames[i])}};
        // A new agent starts editable, so by the rule of the agent_receive route even plain
        // members can change its delivery.
        if (addedTypes[i] == 2) {
          member["agent_receive_mode"] = 1;
          member["agent_receive_editable"] = true;
        }
        e["members"].push_back(std::move(member));
      }
      // Raised only where the copy keeps a count: 8 with 2 added becomes 10. A copy without one is
      // not given one.
      if (e.contains("member_count")) e["member_count"] = intOf(e["member_count"]) + added.size();
    });
    // A person with an account here finds the group among his sessions.
    for (int i = 0; i < added.size(); ++i) {
      if (addedTypes[i] != kMember) continue;
      // Someone who was removed or left still has his old copy, which change() passed over.
      // Clearing the two keys lets open() accept him again, and the list is taken from the
      // caller's copy, which already names the new members.
      if (Json* held = groups->context_.state.sessionEntryOf(added[i], g.sessionId)) {
        held->erase("removed");
        held->erase("detail_code");
        (*held)["members"] = (*g.entry)["members"];
        continue;
      }
      // A first-time member gets a copy of the caller's entry, taken after change() so that he is
      // in its member list himself. What belongs to the caller's own view is reset: nothing unread
      // and no messages.
      Json copy = *g.entry;
      copy["unread_count"] = 0;
      copy["updated_at"] = now;
      copy.erase("messages");
      groups->context_.state.addSessionEntry(added[i], copy);
    }
    return HttpReply::ok(Json{{"added_count", added.size()}});
  });
}

} // namespace yorb::devservice
