// The control route tests and demos change a seeded group with: its settings (all members muted,
// member invites), one member's fields (role, mute flags, receive settings), a member's removal,
// and the code its detail read answers with. Every account holding the group sees the change in
// its next detail read and is told on its sockets: `session_member_changed`, and for a removed
// user `session_access_revoked` with the reason.
#include "DevContext.h"

#include <QDateTime>

namespace yorb::devservice {

namespace {

const QString kGroupControl = QStringLiteral("/_control/group");

HttpReply badRequest(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

// The frame's seq is the clock in milliseconds, so two frames built within the same millisecond
// carry the same number.
Json pushFrame(const char* cmd, Json payload) {
  return Json{
      {"cmd", cmd}, {"seq", QDateTime::currentMSecsSinceEpoch()}, {"payload", std::move(payload)}};
}

// The member keys it may set on one member.
constexpr const char* kMemberKeys[] = {"role",
                                       "is_speak_muted",
                                       "can_speak_when_all_muted",
                                       "agent_receive_mode",
                                       "agent_receive_backlog_count",
                                       "agent_receive_editable",
                                       "nickname",
                                       "group_nickname"};

// Answers the error text, or nothing when the settings are fine. It writes nothing itself, so the
// route can refuse a request before an entry is touched.
std::optional<QString> checkSettings(const Json& settings) {
  if (!settings.is_object()) return QStringLiteral("settings must be an object");
  for (const auto& [key, value] : settings.items()) {
    if (key == "member_invite_threshold" || key == "member_count") {
      // The type is tested first because reading a number out of text would throw. 100000 passes
      // and 100001 is refused; 3.0 is refused too, as it is stored as a floating number and not as
      // an integer.
      if (!value.is_number_integer() || value.get<qint64>() < 0 || value.get<qint64>() > 100000)
        return QString::fromStdString(key) + QStringLiteral(" must be an integer in 0..100000");
    } else if (key == "all_members_muted" || key == "allow_member_invite") {
      if (!value.is_boolean())
        return QString::fromStdString(key) + QStringLiteral(" must be a boolean");
    } else {
      return QStringLiteral("unknown setting ") + QString::fromStdString(key);
    }
  }
  return std::nullopt;
}

std::optional<QString> checkMember(const Json& member) {
  if (!member.is_object()) return QStringLiteral("member must be an object");
  if (jsonText(member, "member_id").trimmed().isEmpty())
    return QStringLiteral("member.member_id is required");
  // Each key must be known and hold a plain value. A null counts as plain and is written as it
  // stands.
  for (const auto& [key, value] : member.items()) {
    if (key == "member_id") continue;
    bool known = false;
    for (const char* allowed : kMemberKeys)
      known = known || key == allowed;
    if (!known) return QStringLiteral("unknown member key ") + QString::fromStdString(key);
    if (value.is_object() || value.is_array())
      return QString::fromStdString(key) + QStringLiteral(" must be a plain value");
  }
  return std::nullopt;
}

// Matches by member_id alone, without member_type, and goes on after a match, so each member with
// that id gets the change. An id the list lacks changes nothing and raises no error.
void applyMember(Json& entry, const Json& change) {
  Json& members = entry["members"];
  if (!members.is_array()) return;
  const QString id = jsonText(change, "member_id").trimmed();
  for (Json& member : members) {
    if (!member.is_object() || jsonText(member, "member_id").trimmed() != id) continue;
    for (const auto& [key, value] : change.items())
      if (key != "member_id") member[key] = value;
  }
}

// Rebuilds the list without the id instead of erasing during the loop. Items that are not objects
// are kept as they were.
void removeMember(Json& entry, const QString& id) {
  Json& members = entry["members"];
  if (!members.is_array()) return;
  Json kept = Json::array();
  for (const Json& member : members)
    if (!member.is_object() || jsonText(member, "member_id").trimmed() != id)
      kept.push_back(member);
  members = std::move(kept);
}

} // namespace

// The handler keeps a reference to the context, which must therefore outlive the registered route.
// It checks the whole body first, then changes the entries, then sends the frames.
void registerGroupControlRoutes(DevContext& context) {
  context.http.routes().add("POST", kGroupControl, [&context](const HttpCall& call) {
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("body must be an object"));
    const Json& body = call.json;
    const QString sessionId = jsonText(body, "session_id").trimmed();
    if (sessionId.isEmpty()) return badRequest(QStringLiteral("session_id is required"));
    const QStringList holders = context.state.membersOfSession(sessionId);
    if (holders.isEmpty()) return badRequest(QStringLiteral("no account holds that session"));
    // A missing key and an explicit null both end up as null here and mean "leave this part
    // alone". The same holds for "member" below.
    const Json settings = body.value("settings", Json(nullptr));
    if (!settings.is_null())
      if (auto error = checkSettings(settings)) return badRequest(*error);
    const Json member = body.value("member", Json(nullptr));
    if (!member.is_null())
      if (auto error = checkMember(member)) return badRequest(*error);
    const QString removed = jsonText(body, "remove_member_id").trimmed();
    const QString reason = jsonText(body, "reason").trimmed();
    // Kept optional because 0 is a value that can be written: {"detail_code": 0} stores 0, while
    // leaving the key out keeps whatever the entry holds.
    std::optional<qint64> detailCode;
    if (const auto it = body.find("detail_code"); it != body.end() && !it->is_null()) {
      if (!it->is_number_integer() ||
          (it->get<qint64>() != 0 && it->get<qint64>() != 4003 && it->get<qint64>() != 4004))
        return badRequest(QStringLiteral("detail_code must be 0, 4003 or 4004"));
      detailCode = it->get<qint64>();
    }

    // All checks are behind us at this point, so a 400 never leaves some accounts changed and
    // others not.
    for (const QString& holder : holders) {
      Json* entry = context.state.sessionEntryOf(holder, sessionId);
      if (!entry) continue;
      if (settings.is_object())
        for (const auto& [key, value] : settings.items())
          (*entry)[key] = value;
      if (member.is_object()) applyMember(*entry, member);
      if (!removed.isEmpty()) {
        removeMember(*entry, removed);
        // The removed user's entry stays in place and is only flagged; the group routes answer 404
        // for an entry whose "removed" is true.
        if (removed == holder) {
          (*entry)["detail_code"] = 4003;
          (*entry)["removed"] = true;
        }
      }
      // Comes after the removal so that an explicit code wins: removing a holder with detail_code
      // 4004 leaves 4004 on his entry, not 4003. The code goes to all holders' entries, not just
      // to his.
      if (detailCode) (*entry)["detail_code"] = *detailCode;
    }

    // A second loop, so that all entries are changed before the first frame goes out and a client
    // that reads the detail on receiving it finds the new state.
    int told = 0;
    for (const QString& holder : holders) {
      SocketSelector user;
      user.userId = holder;
      // Only a removed id that is itself a holder gets the revocation. For an agent or an id
      // without the session, all holders get the plain change frame.
      if (holder == removed) {
        told += context.hub.inject(
            user,
            pushFrame(
                "session_access_revoked",
                Json{{"session_id", toStd(sessionId)},
                     {"reason", toStd(reason.isEmpty() ? QStringLiteral("removed") : reason)}}),
            std::nullopt);
      } else {
        told += context.hub.inject(
            user, pushFrame("session_member_changed", Json{{"session_id", toStd(sessionId)}}),
            std::nullopt);
      }
    }
    return HttpReply::ok(Json{{"accounts", holders.size()}, {"told", told}});
  });
}

} // namespace yorb::devservice
