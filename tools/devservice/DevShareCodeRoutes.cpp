// Friend and group codes as share links and QR codes carry them. A user's friend code is the
// "friend_code" of the seeded account, else the username; a group's code is the "qr_code" of the
// seeded group session, else its session id. Unknown codes, and the codes an account's seed lists
// under "expired_qr_codes", are refused with 10004. The own codes come with their share links on
// the share site "yorb://share"; joining by a group's code makes the caller a member.
#include "DevContext.h"

#include <QDateTime>
#include <QUrl>

namespace yorb::devservice {

namespace {

// Hands out friend and group codes as share links, resolves codes back to a user or a group, and
// lets a caller join by one. Each route first asks authorize for the caller and returns its
// rejection when there is none. Codes are not stored apart: lookups walk the state's accounts and
// compare with what friendCodeOf and groupCodeOf derive, the same functions that produce the codes
// handed out. The expired list is tested before a match is sought. Only the join route changes
// state, by adding a session entry to the caller, and a code that resolves to nothing ends in this
// reply.
HttpReply invalidCode() {
  return HttpReply::fail(404, codes::kInvalidQrCode, QStringLiteral("invalid or expired qr code"));
}

// Resolving compares with this single value, so once an account has a friend code of its own, its
// username no longer resolves. The username stands in only while friendCode is empty.
QString friendCodeOf(const DevAccount& account) {
  return account.friendCode.isEmpty() ? account.username : account.friendCode;
}

QString groupCodeOf(const Json& session) {
  const QString code = jsonText(session, "qr_code");
  return code.isEmpty() ? jsonText(session, "session_id") : code;
}

const QString kShareSite = QStringLiteral("yorb://share");

// The lists of all accounts are searched, whoever owns the code, so a code listed under one
// account is refused for every caller. Friend and group codes share these lists: one entry blocks
// a code of either kind.
bool isExpired(const DevContext& context, const QString& code) {
  for (const DevAccount& account : context.state.accounts()) {
    const auto listed = account.seedEntry.find("expired_qr_codes");
    // The list is optional in a seed; an account without one, or with something other than an
    // array there, adds no expired codes.
    if (listed == account.seedEntry.end() || !listed->is_array()) continue;
    // The type test comes before get, which throws for an entry that is not a string. A number in
    // the list therefore expires nothing.
    for (const Json& expired : *listed)
      if (expired.is_string() && toQString(expired.get<std::string>()) == code) return true;
  }
  return false;
}

// The link of a code, its one path segment encoded as a client reads it back.
QString shareUrl(const char* kind, const QString& code) {
  return kShareSite + u'/' + QLatin1String(kind) + u'/' +
         QString::fromUtf8(QUrl::toPercentEncoding(code));
}

// Both pointers are set together or both stay null, so testing session is enough before using
// owner. They are borrowed from the state's accounts and own nothing.
struct FoundGroup {
  const DevAccount* owner = nullptr;
  const Json* session = nullptr;
};

// The first account in state order that holds a matching group session is reported as the owner;
// no ownership is read from the session itself. An empty code is turned away first, because a
// session with neither a code nor an id would otherwise equal it.
FoundGroup groupOfCode(const DevContext& context, const QString& code) {
  if (code.isEmpty() || isExpired(context, code)) return {};
  for (const DevAccount& owner : context.state.accounts())
    for (const Json& session : owner.sessions)
      if (jsonText(session, "type") == QLatin1String("group") && groupCodeOf(session) == code)
        return {&owner, &session};
  return {};
}

bool holdsSession(const DevAccount& account, const QString& sessionId) {
  for (const Json& session : account.sessions)
    if (jsonText(session, "session_id") == sessionId) return true;
  return false;
}

} // namespace

// The handlers keep a reference to the context, so it has to outlive the route table's use of
// them.
void registerShareCodeRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();

  routes.add(
      "GET", QStringLiteral("/v1/friends/qr/resolve/{code}"), [&context](const HttpCall& call) {
        HttpReply rejection;
        const DevAccount* caller = context.authorize(call, &rejection);
        if (!caller) return rejection;
        const QString code = call.params.value(QStringLiteral("code"));
        // The friend lookup has no helper like groupOfCode, so it must test the expired list
        // itself before matching.
        if (isExpired(context, code)) return invalidCode();
        for (const DevAccount& account : context.state.accounts()) {
          if (code.isEmpty() || friendCodeOf(account) != code) continue;
          // The first account with the code answers. Of the relation fields only is_self is worked
          // out, by comparing ids; the friend and pending flags are constant here.
          return HttpReply::ok(Json{{"user_id", toStd(account.id)},
                                    {"username", toStd(account.username)},
                                    {"nickname", toStd(jsonText(account.user, "nickname"))},
                                    {"avatar_url", toStd(jsonText(account.user, "avatar_url"))},
                                    {"is_self", account.id == caller->id},
                                    {"is_friend", false},
                                    {"outgoing_pending", false},
                                    {"incoming_pending", false},
                                    {"friend_request_hint", ""}});
        }
        return invalidCode();
      });

  routes.add("GET", QStringLiteral("/v1/sessions/group/qr/resolve/{code}"),
             [&context](const HttpCall& call) {
               HttpReply rejection;
               const DevAccount* caller = context.authorize(call, &rejection);
               if (!caller) return rejection;
               const QString code = call.params.value(QStringLiteral("code"));
               const FoundGroup found = groupOfCode(context, code);
               if (found.session) {
                 const DevAccount& owner = *found.owner;
                 const Json& session = *found.session;
                 const QString sessionId = jsonText(session, "session_id");
                 // The larger of two counts is reported: the accounts that hold the session, and
                 // the length of its member list if it has one. With 2 accounts holding it and 5
                 // listed members the answer is 5; without a list it is 2.
                 qint64 members = 0;
                 for (const DevAccount& account : context.state.accounts())
                   if (holdsSession(account, sessionId)) ++members;
                 const auto listed = session.find("members");
                 if (listed != session.end() && listed->is_array())
                   members = qMax<qint64>(members, qint64(listed->size()));
                 return HttpReply::ok(
                     Json{{"code", toStd(code)},
                          {"session_id", toStd(sessionId)},
                          {"group_name", toStd(jsonText(session, "title"))},
                          {"owner_id", toStd(owner.id)},
                          {"owner_nickname", toStd(jsonText(owner.user, "nickname"))},
                          {"member_count", members},
                          {"is_member", holdsSession(*caller, sessionId)}});
               }
               return invalidCode();
             });

  routes.add("GET", QStringLiteral("/v1/friends/qr"), [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* caller = context.authorize(call, &rejection);
    if (!caller) return rejection;
    const QString code = friendCodeOf(*caller);
    return HttpReply::ok(Json{{"code", toStd(code)}, {"share_url", toStd(shareUrl("u", code))}});
  });

  // A member asks for the group's own code.
  routes.add("GET", QStringLiteral("/v1/sessions/group/qr"), [&context](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* caller = context.authorize(call, &rejection);
    if (!caller) return rejection;
    const QString sessionId = call.query.queryItemValue(QStringLiteral("session_id")).trimmed();
    if (sessionId.isEmpty())
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("session_id is required"));
    for (const Json& session : caller->sessions) {
      if (jsonText(session, "session_id") != sessionId) continue;
      // A session that exists but is not a group leaves the loop and gets the same 403 as an id
      // the caller does not hold.
      if (jsonText(session, "type") != QLatin1String("group")) break;
      const QString code = groupCodeOf(session);
      return HttpReply::ok(Json{{"code", toStd(code)}, {"share_url", toStd(shareUrl("g", code))}});
    }
    return HttpReply::fail(403, codes::kInvalidInput, QStringLiteral("not a member of the group"));
  });

  routes.add(
      "POST", QStringLiteral("/v1/sessions/group/join_by_qr"), [&context](const HttpCall& call) {
        HttpReply rejection;
        const DevAccount* caller = context.authorize(call, &rejection);
        if (!caller) return rejection;
        const FoundGroup found = groupOfCode(context, jsonText(call.json, "code").trimmed());
        if (!found.session) return invalidCode();
        // The id and title are copied out before the state changes, since found points into the
        // accounts that addSessionEntry works on. Nothing reads through found after that call.
        const QString sessionId = jsonText(*found.session, "session_id");
        const QString title = jsonText(*found.session, "title");
        // The entry is written as a stored row with type "group", which is what groupOfCode, the
        // group code route and isGroup in the session reads look for. The current time as
        // updated_at lifts the group by activity in the caller's list.
        Json entry{{"session_id", toStd(sessionId)},
                   {"type", "group"},
                   {"title", toStd(title)},
                   {"updated_at", QDateTime::currentMSecsSinceEpoch()},
                   {"unread_count", 0}};
        // Members are carried over only if the source has them. Without the key, the session
        // detail builds its own list starting with the account's user.
        if (const auto members = found.session->find("members"); members != found.session->end())
          entry["members"] = *members;
        const QString callerId = caller->id;
        context.state.addSessionEntry(callerId, entry);
        return HttpReply::ok(Json{{"session_id", toStd(sessionId)}, {"group_name", toStd(title)}});
      });
}

} // namespace yorb::devservice
