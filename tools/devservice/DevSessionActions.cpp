// Session actions and history resets. REST: mute, pin and rename one of the user's sessions,
// create (or find) the private session with a peer, open the latest one; ban or close a site
// visitor's session ("/widget/sessions/ban" and "/close", the session marked so). Socket:
// `session_history_reset` records a deletion (acknowledged, and told to the user's other sockets
// as `session_history_reset_sync`); `session_history_resets_query` lists the user's deletions.
#include "DevAgentBook.h"
#include "DevContext.h"
#include "DevFrames.h"

#include <QDateTime>
#include <QHash>

#include <memory>

namespace yorb::devservice {

namespace {

const QString kApi = QStringLiteral("/v1/sessions");
constexpr int kResetForbidden = 4003;
constexpr int kOwnerRole = 3;

// The member entry of a group's creator.
Json ownerOf(const DevAccount& account) {
  return Json{{"member_id", toStd(account.id)},
              {"member_type", 1},
              {"role", kOwnerRole},
              {"nickname", account.user.value("nickname", Json(""))},
              {"username", account.user.value("username", Json(""))}};
}

// Shared by the REST handlers and socket commands registered below, which keep it alive through
// their captured pointers.
struct DevSessionActionBook {
  // user id -> session id -> the latest deletion (ms)
  QHash<QString, QHash<QString, qint64>> resets;
  // user id -> "peer type:peer id" -> session id of sessions made here
  QHash<QString, QHash<QString, QString>> created;
  // One counter serves private sessions and groups, so the numbers run on across both: "s_dev_1"
  // may be followed by "s_dev_group_2".
  int nextCreated = 0;
};

// A session counts as the user's when the state lists the user as a member, or when it was made by
// the peer handler below and recorded under the user's id. The second test looks through the ids,
// because that map is keyed by peer and not by session.
bool ownsSession(const DevContext& context, const DevAccount& account, const QString& sessionId,
                 const DevSessionActionBook& book) {
  if (context.state.membersOfSession(sessionId).contains(account.id)) return true;
  for (const QString& id : book.created.value(account.id))
    if (id == sessionId) return true;
  return false;
}

// 404 without a code of the service's own, as for a session the user has no access to.
HttpReply notFound() {
  return HttpReply::json(404, Json{{"msg", "session not found"}, {"data", nullptr}});
}

// The session id of a request body; a reply when it is missing or not the user's.
std::optional<HttpReply> checkSession(const DevContext& context, const DevAccount& account,
                                      const HttpCall& call, const DevSessionActionBook& book,
                                      QString* id) {
  // No value means the caller may go on, with the trimmed id in the out parameter. Malformed
  // bodies and missing ids give 400 before access is looked at, so 404 is left for ids the user
  // has no access to.
  if (!call.hasJsonObject())
    return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("body must be an object"));
  *id = jsonText(call.json, "session_id").trimmed();
  if (id->isEmpty())
    return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("session_id is required"));
  if (!ownsSession(context, account, *id, book)) return notFound();
  return std::nullopt;
}

// Only a JSON true counts. A missing field, 1 or "true" reads as false, so a mute request without
// its flag unmutes the session.
bool boolField(const Json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// The seeded private session of the account with the peer, or "".
QString seededPrivateSession(const DevAccount& account, const QString& peerId) {
  for (const Json& entry : account.sessions) {
    if (!entry.is_object()) continue;
    const Json& peer = entry.contains("peer") ? entry["peer"] : Json();
    // A seed entry may hold its peer as an object with an id or as a flat "peer_id"; the flat
    // field is read only when there is no peer object.
    const QString seededPeer = peer.is_object() ? jsonText(peer, "id") : jsonText(entry, "peer_id");
    if (seededPeer.trimmed() == peerId && jsonText(entry, "type") != u"group")
      return jsonText(entry, "session_id").trimmed();
  }
  return {};
}

} // namespace

// The handlers capture the context by reference, so it has to outlive the route table and the
// socket hub. The book is created here once and shared by all of them, which lets the REST routes
// recognise sessions that the create routes made.
void registerSessionActions(DevContext& context, const std::shared_ptr<DevAgentBook>& agents) {
  auto book = std::make_shared<DevSessionActionBook>();
  DevRouteTable& routes = context.http.routes();

  for (const char* action : {"ban", "close"}) {
    // Copied into a string so that the handler's comparison with "ban" is by content; comparing
    // the bare character pointers would not be.
    const std::string what = action;
    routes.add("POST", QStringLiteral("/v1/widget/sessions/") + QString::fromLatin1(action),
               [&context, book, what](const HttpCall& call) {
                 HttpReply rejection;
                 const DevAccount* account = context.authorize(call, &rejection);
                 if (!account) return rejection;
                 QString id;
                 if (auto reply = checkSession(context, *account, call, *book, &id)) return *reply;
                 // The flag is stored only when the account has an entry for the session; the
                 // reply is the same either way.
                 if (Json* entry = context.state.sessionEntryOf(account->id, id))
                   (*entry)[what == "ban" ? "visitor_banned" : "visitor_closed"] = true;
                 return HttpReply::ok(Json{{"session_id", toStd(id)}});
               });
  }

  routes.add("POST", kApi + "/mute", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    QString id;
    if (auto reply = checkSession(context, *account, call, *book, &id)) return *reply;
    const bool muted = boolField(call.json, "is_muted");
    // The reply reports the requested value even when there is no entry to write it to.
    if (Json* entry = context.state.sessionEntryOf(account->id, id)) (*entry)["is_muted"] = muted;
    return HttpReply::ok(Json{{"session_id", toStd(id)}, {"is_muted", muted}});
  });

  routes.add("POST", kApi + "/pin", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    QString id;
    if (auto reply = checkSession(context, *account, call, *book, &id)) return *reply;
    const bool pinned = boolField(call.json, "is_pinned");
    // Unpinning sets the time back to 0, and pinning a session that is already pinned gives it a
    // new time. The same value goes into the entry and the reply, so the two agree.
    const qint64 pinnedAt = pinned ? QDateTime::currentMSecsSinceEpoch() : 0;
    if (Json* entry = context.state.sessionEntryOf(account->id, id)) {
      (*entry)["is_pinned"] = pinned;
      (*entry)["pinned_at"] = pinnedAt;
    }
    return HttpReply::ok(
        Json{{"session_id", toStd(id)}, {"is_pinned", pinned}, {"pinned_at", pinnedAt}});
  });

  routes.add("POST", kApi + "/rename", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    QString id;
    if (auto reply = checkSession(context, *account, call, *book, &id)) return *reply;
    const QString title = jsonText(call.json, "title").trimmed();
    // Tested after the session, so an empty title for a session the user can't access still gives
    // 404 and not 400.
    if (title.isEmpty())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("title is required"));
    if (Json* entry = context.state.sessionEntryOf(account->id, id))
      (*entry)["title"] = toStd(title);
    return HttpReply::ok(Json{{"session_id", toStd(id)}, {"title", toStd(title)}});
  });

  // Both make the private session when there is none yet, as the service does; the new session is
  // listed for the user and, for a person with an account here, for that person too.
  const auto peerSession = [&context, book, agents](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    if (!call.hasJsonObject())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("body must be an object"));
    const QString peerId = jsonText(call.json, "peer_id").trimmed();
    const auto type = call.json.find("peer_type");
    // The order matters: the end test guards the iterator and the integer test guards the reads of
    // the number.
    if (peerId.isEmpty() || type == call.json.end() || !type->is_number_integer() ||
        (type->get<qint64>() != 1 && type->get<qint64>() != 2))
      return HttpReply::fail(400, codes::kInvalidInput,
                             QStringLiteral("peer_id and peer_type 1 or 2 are required"));
    // Seeded sessions come first, then those made earlier by this handler, and only then is a new
    // one made. Asking twice for the same peer therefore returns the same id.
    QString id = seededPrivateSession(*account, peerId);
    // The type is part of the key so that a person and an agent with equal ids stay apart: "1:42"
    // and "2:42".
    const QString key = QString::number(type->get<qint64>()) + u':' + peerId;
    if (id.isEmpty()) id = book->created.value(account->id).value(key);
    if (id.isEmpty()) {
      const qint64 peerType = type->get<qint64>();
      // Stays null for an agent, which also skips the second entry further down.
      const DevAccount* peer = peerType == 1 ? context.state.findById(peerId) : nullptr;
      // A person the service has no account for gets no session.
      if (peerType == 1 && !peer) return notFound();
      // Numbered after the peer check, so a request for an unknown person uses up no id.
      id = QStringLiteral("s_dev_%1").arg(++book->nextCreated);
      book->created[account->id].insert(key, id);
      const qint64 now = QDateTime::currentMSecsSinceEpoch();
      // Builds the entry one side sees, with the other side's id and names in it. It is used for
      // the caller and again for the peer, so both entries share the session id and the time.
      const auto entryFor = [&](const QString& otherId, const Json& other) {
        return Json{{"session_id", toStd(id)},
                    {"title", ""},
                    {"type", "private"},
                    {"peer_id", toStd(otherId)},
                    {"peer_type", peerType},
                    {"peer_nickname", other.is_object() ? other.value("nickname", "") : ""},
                    {"peer_username", other.is_object() ? other.value("username", "") : ""},
                    {"updated_at", now},
                    {"unread_count", 0},
                    {"messages", Json::array()}};
      };
      // An agent peer is named as the service names it: by the agent's name.
      Json peerUser = peer ? peer->user : Json::object();
      // An agent that the book doesn't know still gets a session, only with empty names.
      if (const Json* agent = peerType == 2 ? agents->find(peerId) : nullptr)
        peerUser["nickname"] = agent->value("agent_name", "");
      context.state.addSessionEntry(account->id, entryFor(peerId, peerUser));
      if (peer) {
        const QString me = account->id;
        const Json myUser = account->user;
        Json mirrored = entryFor(me, myUser);
        mirrored["peer_type"] = 1;
        // Recorded from the peer's side too, so that the peer's own request finds this session.
        // When u1 opens one with u2, "1:u2" under u1 and "1:u1" under u2 both lead to "s_dev_1".
        book->created[peer->id].insert(QStringLiteral("1:") + me, id);
        context.state.addSessionEntry(peer->id, mirrored);
      }
    }
    return HttpReply::ok(Json{{"session_id", toStd(id)}});
  };
  routes.add("POST", kApi + "/create", peerSession);
  routes.add("POST", kApi + "/open_latest", peerSession);

  // A new group holds only its creator, as its owner; the members the body names are not invited
  // here.
  routes.add("POST", kApi + "/create_group", [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    if (!call.hasJsonObject())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("body must be an object"));
    const QString name = jsonText(call.json, "name").trimmed();
    const auto ids = call.json.find("member_ids");
    const auto types = call.json.find("member_types");
    // The two arrays need only be present and equally long; two empty ones pass, and their
    // elements are not looked at.
    if (name.isEmpty() || ids == call.json.end() || !ids->is_array() || types == call.json.end() ||
        !types->is_array() || ids->size() != types->size())
      return HttpReply::fail(400, codes::kInvalidInput,
                             QStringLiteral("name, member_ids and member_types are required"));
    const QString id = QStringLiteral("s_dev_group_%1").arg(++book->nextCreated);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    context.state.addSessionEntry(account->id, Json{{"session_id", toStd(id)},
                                                    {"title", toStd(name)},
                                                    {"type", "group"},
                                                    {"updated_at", now},
                                                    {"unread_count", 0},
                                                    {"members", Json::array({ownerOf(*account)})},
                                                    {"messages", Json::array()}});
    return HttpReply::ok(Json{{"session_id", toStd(id)}});
  });

  DevSocketHub& hub = context.hub;
  hub.addCommand(QStringLiteral("session_history_reset"), [&context, book](SocketClient& client,
                                                                           const Json& frame) {
    // The reference points to the payload of the frame, so it is good only while this call runs.
    const Json& payload = framePayload(frame);
    const QString id = jsonText(payload, "session_id").trimmed();
    const auto at = payload.find("deleted_at");
    // Starts out as a success; the checks below overwrite the code and text, and the code then
    // decides whether anything is recorded.
    Json ack{{"session_id", toStd(id)}, {"code", 0}, {"msg", "ok"}};
    // Besides members, a user with a deletion already recorded for the session passes, so someone
    // no longer listed as a member can still send a later one. That lookup works on a copy and
    // adds nothing to the book for a refused user.
    if (id.isEmpty() || at == payload.end() || !at->is_number_integer() || at->get<qint64>() < 1) {
      ack["code"] = codes::kInvalidInput;
      ack["msg"] = "session_id and deleted_at are required";
    } else if (!context.state.membersOfSession(id).contains(client.userId) &&
               !book->resets.value(client.userId).contains(id)) {
      ack["code"] = kResetForbidden;
      ack["msg"] = "no access to the session";
    }
    // A refusal goes to the sender alone: nothing is stored and the user's other sockets hear
    // nothing.
    if (ack["code"] != 0) {
      context.hub.send(client, replyFrame("session_history_reset_ack", frame, std::move(ack)));
      return;
    }
    // A first deletion creates the entry as 0, and any accepted time is at least 1, so it is
    // taken. After that the time only moves forward: with 2000 stored, a late frame with 1500
    // leaves 2000. The reference points into the hash and must not be used after the hash changes.
    qint64& stored = book->resets[client.userId][id];
    stored = std::max(stored, at->get<qint64>());
    context.hub.send(client, replyFrame("session_history_reset_ack", frame, std::move(ack)));
    SocketSelector others;
    others.userId = client.userId;
    // The sending connection has its acknowledgement already, so it is left out of the sync.
    others.exceptConnectionId = client.id;
    // The sync carries the stored time and not the one in the frame, so an outdated request can't
    // set the other sockets back: in the case of 2000 and 1500 they are told 2000.
    context.hub.inject(others,
                       Json{{"cmd", "session_history_reset_sync"},
                            {"seq", QDateTime::currentMSecsSinceEpoch()},
                            {"payload", {{"session_id", toStd(id)}, {"deleted_at", stored}}}},
                       std::nullopt);
  });

  hub.addCommand(
      QStringLiteral("session_history_resets_query"),
      [&context, book](SocketClient& client, const Json& frame) {
        Json resets = Json::array();
        // A user without deletions gets an empty list, and asking creates no entry. The hash has
        // no fixed order, so clients can't rely on the order of the list.
        const QHash<QString, qint64> mine = book->resets.value(client.userId);
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
          resets.push_back(Json{{"session_id", toStd(it.key())}, {"deleted_at", it.value()}});
        context.hub.send(client, replyFrame("session_history_resets_query_ack", frame,
                                            Json{{"resets", std::move(resets)}}));
      });
}

} // namespace yorb::devservice
